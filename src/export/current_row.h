#pragma once
// The worksheet row the export writes next: 1 when the module loads, set by
// the export flows before writing, advanced by WriteRow after every row and
// by the row builder for an empty row before each value row. Main thread
// only; never stored.
#include <cstdint>

extern std::int32_t CurrentRow;
