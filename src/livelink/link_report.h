#pragma once
// The live link's lines on the command line.
#include <string>

#include "livelink/change_queue.h"

// An edited cell whose column names an attribute that no reference with the
// row's handle carries (a nested or dynamic block's reference shows its
// definition's default there): the edit is dropped, and said so.
void ReportEditNotApplied(const XLChangeInfo& change, const std::wstring& tag, const std::wstring& handle);
