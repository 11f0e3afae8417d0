#pragma once
// The layout of a module's resource table, shared by the resource compiler
// (sbrc) that writes it and the loader that reads it.
//
// A module carries its resources as one byte array exported under the C name
// `SbResourceData` (the resource compiler writes it; see
// platform/win/cmake/SbResources.cmake). The array holds no pointers, only
// offsets from its own start, so it needs no relocation and is read straight
// from the module's file, without running any of its code, exactly as Windows
// reads the resource section of a file loaded as data.
//
//   offset 0   char[4]  "SBRS"
//          4   u32      format version, 1
//          8   u32      total size of the array in bytes
//         12   u32      number of entries
//         16   Entry[n] sorted by nothing; looked up by a scan
//   followed by the names (UTF-8, NUL-terminated, upper-cased as the Windows
//   resource compiler stores names) and the data of each entry, each aligned
//   to 8 bytes.
//
// Entry: u32 type, u32 name, u16 language, u16 reserved, u32 data offset,
// u32 data size (little-endian, native to this platform). A type or name below
// 0x10000 is an integer id; a larger value minus 0x10000 is the offset of its
// name string.
//
// Data of the standard types, where Windows' layout has UTF-16 units this
// platform has 4-byte WCHAR units (WCHAR is wchar_t here):
//   RT_STRING   block (id / 16) + 1 holds strings id & ~15 .. id | 15, each a
//               WCHAR count followed by that many WCHARs (no terminator).
//   RT_VERSION  the VS_VERSIONINFO tree (win/version.h), every node starting
//               with WORD wLength, WORD wValueLength, WORD wType and one more
//               WORD of padding, then its NUL-terminated WCHAR key, then its
//               value and children, each aligned to 4 bytes.
//   others      the bytes as the script gave them.
#include <cstdint>

namespace sb::win::resfmt {

inline constexpr char kMagic[4] = {'S', 'B', 'R', 'S'};
inline constexpr std::uint32_t kVersion = 1;
inline constexpr std::uint32_t kHeaderSize = 16;
inline constexpr std::uint32_t kEntrySize = 20;
inline constexpr std::uint32_t kNameBase = 0x10000;
inline constexpr char kSymbol[] = "SbResourceData";

struct Entry {
  std::uint32_t type;
  std::uint32_t name;
  std::uint16_t language;
  std::uint16_t reserved;
  std::uint32_t offset;
  std::uint32_t size;
};
static_assert(sizeof(Entry) == kEntrySize);

}  // namespace sb::win::resfmt
