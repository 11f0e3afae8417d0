#pragma once
// What a cell holds: nothing, a text, a number, a boolean or an error value.
// A formula's cell holds its last result; the formula itself is the
// worksheet's (worksheet.h).
//
// A text is stored as UTF-8, the form the files carry: most cell texts are
// short and then live inside the value without an allocation of their own,
// and saving and loading copy them without a conversion. text() gives the
// wide text the rest of the system speaks.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace sb::sheet {

// The error values a cell can show. The numbers are the spreadsheet's own
// error codes (what a VT_ERROR cell value carries as 0x800A07D0 + code).
enum class CellError : std::int32_t {
  Null = 2000,   // #NULL!
  Div0 = 2007,   // #DIV/0!
  Value = 2015,  // #VALUE!
  Ref = 2023,    // #REF!
  Name = 2029,   // #NAME?
  Num = 2036,    // #NUM!
  NA = 2042,     // #N/A
};

// "#N/A" and so on.
std::wstring_view ErrorText(CellError e);
// The error whose text this is exactly (upper case, as the spreadsheet writes
// them); nothing otherwise.
std::optional<CellError> ParseErrorText(std::wstring_view text);

class CellValue {
 public:
  enum class Kind { Empty, Text, Number, Boolean, Error };

  CellValue() = default;
  static CellValue Text(std::wstring_view text);
  // `utf8` must be valid UTF-8 (the file reader's texts, checked by the XML parser).
  static CellValue TextUtf8(std::string utf8) { return CellValue(Data(std::in_place_index<1>, std::move(utf8))); }
  static CellValue Number(double number) { return CellValue(Data(std::in_place_index<2>, number)); }
  static CellValue Boolean(bool value) { return CellValue(Data(std::in_place_index<3>, value)); }
  static CellValue Error(CellError error) { return CellValue(Data(std::in_place_index<4>, error)); }

  Kind kind() const { return static_cast<Kind>(data_.index()); }
  bool empty() const { return data_.index() == 0; }
  // Each accessor is valid only for its kind.
  std::wstring text() const;
  const std::string& text_utf8() const { return std::get<1>(data_); }
  double number() const { return std::get<2>(data_); }
  bool boolean() const { return std::get<3>(data_); }
  CellError error() const { return std::get<4>(data_); }

  friend bool operator==(const CellValue&, const CellValue&) = default;

 private:
  using Data = std::variant<std::monostate, std::string, double, bool, CellError>;
  explicit CellValue(Data d) : data_(std::move(d)) {}
  Data data_;
};

}  // namespace sb::sheet
