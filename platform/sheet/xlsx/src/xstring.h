#pragma once
// Texts in the package's XML. XML 1.0 cannot carry most control characters,
// so the file format escapes them as _xHHHH_ (and escapes an underscore that
// would otherwise start such a sequence as _x005F_); a carriage return, which
// a parser would read back as a line feed, is escaped so too. Encode on the way out,
// decode on the way in; everything else passes as UTF-8.
#include <string>
#include <string_view>

namespace sb::sheet::xlsx {

std::string EncodeXString(std::wstring_view text);
std::wstring DecodeXString(std::string_view utf8);

// Appends the text as XML character data (or an attribute value): UTF-8,
// the _xHHHH_ encoding above, and &amp; &lt; &gt; &quot; for the markup
// characters. The hot path of big parts, where a call into libxml2's writer
// per text costs more than the text itself.
void AppendXmlText(std::string& out, std::wstring_view text);
// The same for a text already in (valid) UTF-8.
void AppendXmlTextUtf8(std::string& out, std::string_view utf8);
// DecodeXString staying in UTF-8; a text without escapes is passed on as it is.
std::string DecodeXStringUtf8(std::string utf8);

}  // namespace sb::sheet::xlsx
