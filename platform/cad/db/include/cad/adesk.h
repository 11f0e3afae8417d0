#pragma once
// Basic types of the host's programming interface. Texts are wide strings:
// ACHAR is wchar_t, one character per ACHAR, as on the host.
#include <cstdint>

using ACHAR = wchar_t;

namespace Adesk {
using Int8 = std::int8_t;
using Int16 = std::int16_t;
using Int32 = std::int32_t;
using Int64 = std::int64_t;
using UInt8 = std::uint8_t;
using UInt16 = std::uint16_t;
using UInt32 = std::uint32_t;
using UInt64 = std::uint64_t;
using Boolean = bool;
constexpr Boolean kFalse = false;
constexpr Boolean kTrue = true;
}  // namespace Adesk

// Releases a text the host handed out as a buffer (AcDbEntity::layer,
// AcDbText::textString, getName into an ACHAR*&, ...) and nulls the pointer.
// A null pointer is accepted.
void acutDelBuffer(ACHAR*& buffer);
