#pragma once
// Result codes, input-control bits, result buffers and entity names of the
// host's editor interface. Values are the host's own, so module code that
// compares with the numbers (5100, 5000, -5001) reads as it does there.
#include <cstdint>

// The result codes and value types (RTNORM 5100, RTNONE 5000, RTCAN -5002,
// RTERROR -5001, RTSTR, RTSHORT, ...) and ACHAR are the database layer's.
#include "cad/adesk.h"
#include "cad/adscodes.h"

// Control bits of acedInitGet (apply to the next input call only).
constexpr int RSG_NONULL = 0x0001;   // Enter is not an answer
constexpr int RSG_NOZERO = 0x0002;
constexpr int RSG_NONEG = 0x0004;
constexpr int RSG_NOLIM = 0x0008;
constexpr int RSG_GETZ = 0x0010;
constexpr int RSG_DASH = 0x0020;
constexpr int RSG_2D = 0x0040;
constexpr int RSG_OTHER = 0x0080;    // any text is an answer (RTKWORD for a non-keyword)
constexpr int RSG_DDISTFIRST = 0x0100;
constexpr int RSG_TRACKUCS = 0x0200;
constexpr int RSG_NOORTHOZ = 0x0400;
constexpr int RSG_NOOSNAP = 0x0800;
constexpr int RSG_NODDIST = 0x1000;

using ads_point = ads_real[3];
// An entity or selection-set name: two machine words the host gives meaning to.
using ads_name = std::int64_t[2];

struct resbuf {
  resbuf* rbnext = nullptr;
  short restype = 0;  // an RT... value type, or a DXF group code in filters
  union ResVal {
    ads_real rreal;
    ads_real rpoint[3];
    short rint;
    ACHAR* rstring;
    std::int64_t rlname[2];
    std::int32_t rlong;
  } resval{};
};

// Result-buffer helpers. acutNewRb gives a zeroed buffer of the type (texts
// null); acutRelRb frees a whole chain, texts included (texts must come from
// acutNewString or another result buffer of the host). acutBuildList takes
// (type, value) pairs ending with 0, for example
//   acutBuildList(RTDXF0, L"INSERT", 0)
// where a group code below 1000 carries a text for 0-9, 100-109, 300-369,
// 410-419, 999, a short for 60-79, 170-179, 270-289, 370-389, 400-409, a 32-bit
// integer for 90-99, 420-429, 440-459, and a real otherwise; RTSTR gives a
// text, RTSHORT a short, RTLONG a 32-bit integer, RTREAL a real.
resbuf* acutNewRb(int type);
int acutRelRb(resbuf* chain);
resbuf* acutBuildList(int type, ...);
ACHAR* acutNewString(const ACHAR* text);
