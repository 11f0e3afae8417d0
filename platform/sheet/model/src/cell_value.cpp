/*
 * Holds cell texts as UTF-8 and converts them to and from wide strings, and maps error values to
 * their spelling and back through one table.
 */
#include "sheet/model/cell_value.h"

#include "base/text.h"

namespace sb::sheet {

namespace {
struct ErrorName {
  CellError error;
  std::wstring_view text;
};
constexpr ErrorName kErrors[] = {
    {CellError::Null, L"#NULL!"}, {CellError::Div0, L"#DIV/0!"}, {CellError::Value, L"#VALUE!"},
    {CellError::Ref, L"#REF!"},   {CellError::Name, L"#NAME?"},  {CellError::Num, L"#NUM!"},
    {CellError::NA, L"#N/A"},
};
}  // namespace

CellValue CellValue::Text(std::wstring_view text) { return TextUtf8(ToUtf8(text)); }

std::wstring CellValue::text() const { return FromUtf8(std::get<1>(data_)); }

std::wstring_view ErrorText(CellError e) {
  for (const auto& n : kErrors)
    if (n.error == e) return n.text;
  return L"#VALUE!";
}

std::optional<CellError> ParseErrorText(std::wstring_view text) {
  for (const auto& n : kErrors)
    if (n.text == text) return n.error;
  // The match is exact, so "#n/a" gives nothing; a caller that accepts any case must raise the
  // letters first.
  return std::nullopt;
}

}  // namespace sb::sheet
