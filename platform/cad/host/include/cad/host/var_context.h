#pragma once
// The host's answers for drawing and computed system variables.
#include "cad/host/sysvars.h"

namespace sb::cad::host {
VarContext& HostVarContext();
}
