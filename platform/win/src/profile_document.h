#pragma once
// An INI file as lines: lookups by the profile rules, and edits that touch
// only the lines they must so everything else is written back byte for byte.
// UTF-8 (with or without its BOM), or UTF-16 with its BOM as Windows' own
// tools save it; a file is written back in the encoding it was read in.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sb::win::profile {

class Document {
 public:
  explicit Document(std::string_view bytes = {});
  std::string Bytes() const;

  // The value (trimmed, one pair of enclosing quotes removed), or none.
  std::optional<std::wstring> Get(std::wstring_view section, std::wstring_view key) const;
  std::vector<std::wstring> Sections() const;
  std::vector<std::wstring> Keys(std::wstring_view section) const;

  // Each returns whether the document changed.
  bool Set(std::wstring_view section, std::wstring_view key, std::wstring_view value);
  bool DeleteKey(std::wstring_view section, std::wstring_view key);
  bool DeleteSection(std::wstring_view section);

 private:
  struct Line {
    std::string text;  // raw bytes, without the line end
    std::string end;   // "\n", "\r\n" or "" for a last line without one
  };
  enum class Kind { Other, Section, Entry };
  struct Parsed {
    Kind kind = Kind::Other;
    std::wstring name;   // section or key name, trimmed
    std::wstring value;  // entry value, trimmed
  };
  static Parsed Parse(const Line& line);
  // [first line after the header, end) of the first matching section; none
  // when the section is missing.
  std::optional<std::pair<std::size_t, std::size_t>> SectionRange(std::wstring_view section) const;
  std::size_t SectionEnd(std::size_t header) const;
  void EndLastLine(std::size_t index);

  std::string bom_;
  enum class Utf16 { None, Little, Big } utf16_ = Utf16::None;
  std::string line_end_ = "\n";
  std::vector<Line> lines_;
};

}  // namespace sb::win::profile
