#pragma once
// Texts between this system (wide strings) and the office's API (UTF-16
// strings), and the office's exceptions as a person reads them.
#include <rtl/ustring.hxx>

#include <string>
#include <string_view>

namespace sb::sbcalc {

rtl::OUString ToOffice(std::wstring_view text);
std::wstring FromOffice(const rtl::OUString& text);

}  // namespace sb::sbcalc
