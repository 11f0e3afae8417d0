#pragma once
// The spreadsheet's errors are the platform's errors as values: a refused
// Status becomes the automation exception the spreadsheet raises.
#include "base/status.h"

namespace sb::sheet {
using sb::Result;
using sb::Status;
}  // namespace sb::sheet
