/*
 * Converts text one whole code point at a time in both directions, so one wide character matches
 * one code point.
 */
#include "uno_text.h"

#include <rtl/ustrbuf.hxx>

namespace sb::sbcalc {

rtl::OUString ToOffice(std::wstring_view text) {
  rtl::OUStringBuffer out(static_cast<sal_Int32>(text.size()));
  // A character beyond U+FFFF becomes two UTF-16 units: U+1F600 is stored as D83D DE00.
  for (wchar_t c : text) out.appendUtf32(static_cast<sal_uInt32>(c));
  return out.makeStringAndClear();
}

std::wstring FromOffice(const rtl::OUString& text) {
  std::wstring out;
  out.reserve(static_cast<std::size_t>(text.getLength()));
  // iterateCodePoints moves i past one or two units, so the loop has no step of its own.
  for (sal_Int32 i = 0; i < text.getLength();) out.push_back(static_cast<wchar_t>(text.iterateCodePoints(&i)));
  return out;
}

}  // namespace sb::sbcalc
