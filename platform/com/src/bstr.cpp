/*
 * Allocates counted strings whose pointer addresses the text, with the byte count stored just in
 * front of it. New blocks all come from AllocBytes, and SysFreeString steps back over the same
 * header to reach what malloc returned. Lengths are read from the stored count, so embedded nulls
 * are part of the text. A null BSTR is accepted by the length and free functions and counts as
 * empty.
 */
#include "com/bstr.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <limits>

namespace {

// The block: 4 bytes of padding (keeps the text 8-byte aligned), the 32-bit
// byte count, the text, a terminating null character.
constexpr std::size_t kHeader = 8;

UINT& ByteCount(BSTR b) { return *reinterpret_cast<UINT*>(reinterpret_cast<char*>(b) - sizeof(UINT)); }

// Null data yields a zeroed text of the requested size. An odd byte count is rounded up so that a
// whole terminator still fits: with a two-byte OLECHAR, 5 bytes make 3 characters and a block of 8
// + 4 * 2 = 16.
BSTR AllocBytes(const void* data, UINT bytes) {
  // The byte count must fit a UINT, and the block a size_t.
  std::size_t chars = (static_cast<std::size_t>(bytes) + sizeof(OLECHAR) - 1) / sizeof(OLECHAR);
  std::size_t total = kHeader + (chars + 1) * sizeof(OLECHAR);
  char* block = static_cast<char*>(std::malloc(total));
  if (block == nullptr) return nullptr;
  std::memset(block, 0, total);
  BSTR text = reinterpret_cast<BSTR>(block + kHeader);
  if (data != nullptr) std::memcpy(text, data, bytes);
  ByteCount(text) = bytes;
  return text;
}

// Keeps the character count times sizeof(OLECHAR) from wrapping in a UINT.
constexpr UINT kMaxChars = (std::numeric_limits<UINT>::max() - 64) / sizeof(OLECHAR);

}  // namespace

BSTR SysAllocString(const OLECHAR* psz) {
  if (psz == nullptr) return nullptr;
  std::size_t len = std::wcslen(psz);
  if (len > kMaxChars) return nullptr;
  return SysAllocStringLen(psz, static_cast<UINT>(len));
}

BSTR SysAllocStringLen(const OLECHAR* strIn, UINT ui) {
  if (ui > kMaxChars) return nullptr;
  return AllocBytes(strIn, static_cast<UINT>(ui * sizeof(OLECHAR)));
}

BSTR SysAllocStringByteLen(LPCSTR psz, UINT len) {
  if (len > kMaxChars * sizeof(OLECHAR)) return nullptr;
  return AllocBytes(psz, len);
}

INT SysReAllocString(BSTR* pbstr, const OLECHAR* psz) {
  if (pbstr == nullptr) return FALSE;
  return SysReAllocStringLen(pbstr, psz, psz == nullptr ? 0 : static_cast<UINT>(std::wcslen(psz)));
}

INT SysReAllocStringLen(BSTR* pbstr, const OLECHAR* psz, UINT len) {
  if (pbstr == nullptr) return FALSE;
  // psz may point into *pbstr itself: copy before freeing.
  BSTR fresh = SysAllocStringLen(psz, len);
  // On failure the caller still owns the old string, unchanged.
  if (fresh == nullptr) return FALSE;
  SysFreeString(*pbstr);
  *pbstr = fresh;
  return TRUE;
}

void SysFreeString(BSTR bstrString) {
  if (bstrString != nullptr) std::free(reinterpret_cast<char*>(bstrString) - kHeader);
}

UINT SysStringLen(BSTR pbstr) {
  return pbstr == nullptr ? 0 : static_cast<UINT>(ByteCount(pbstr) / sizeof(OLECHAR));
}

UINT SysStringByteLen(BSTR bstr) { return bstr == nullptr ? 0 : ByteCount(bstr); }
