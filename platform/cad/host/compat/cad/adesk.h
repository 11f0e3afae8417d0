#pragma once
// Stand-in for the database layer's header while that layer is not part of
// the build (see ../README). Same declarations, nothing more.
#include <cstdint>
using ACHAR = wchar_t;
