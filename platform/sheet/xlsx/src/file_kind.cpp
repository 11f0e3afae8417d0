// Files that are no workbook package this spreadsheet can keep, told apart
// before (or just as) they are read, so that they are refused for what they
// are rather than opened and degraded.
#include <algorithm>
#include <fstream>

#include "base/text.h"
#include "package.h"

namespace sb::sheet::xlsx {

namespace {

// The signature of a compound file (the legacy binary workbook's container;
// an encrypted package is one too).
constexpr std::string_view kCompoundFileMagic = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
// The stream an encrypted package keeps its parts in, as its directory
// spells the name (UTF-16, little-endian).
const std::string kEncryptedStream = [] {
  std::string name;
  for (char c : std::string_view("EncryptedPackage")) name += {c, '\0'};
  return name;
}();
// How much of a compound file is searched for that name: its directory sits
// near the start or the end.
constexpr std::size_t kSearchBytes = 4u << 20;

}  // namespace

Status CheckNotCompoundFile(std::string_view head, std::string_view tail) {
  if (!head.starts_with(kCompoundFileMagic)) return Status::Ok();
  if (head.find(kEncryptedStream) != std::string_view::npos || tail.find(kEncryptedStream) != std::string_view::npos)
    return Status::Error(L"the workbook is encrypted with a password, which this spreadsheet does not read; "
                         L"save it without a password");
  return Status::Error(
      L"the file is an Excel 97-2003 workbook, which this spreadsheet does not read; save it as .xlsx");
}

Status CheckFileNotCompound(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string head(kCompoundFileMagic.size(), '\0');
  if (!in.read(head.data(), static_cast<std::streamsize>(head.size())) || !head.starts_with(kCompoundFileMagic))
    return Status::Ok();  // the zip reader says what else is wrong
  in.seekg(0, std::ios::end);
  const auto size = static_cast<std::size_t>(std::max<std::streamoff>(0, in.tellg()));
  auto read_at = [&in](std::size_t at, std::size_t n) {
    std::string bytes(n, '\0');
    in.clear();
    in.seekg(static_cast<std::streamoff>(at));
    in.read(bytes.data(), static_cast<std::streamsize>(n));
    bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(0, in.gcount())));
    return bytes;
  };
  const std::size_t n = std::min(size, kSearchBytes);
  return CheckNotCompoundFile(read_at(0, n), read_at(size - n, n));
}

Status CheckPackageKind(const Relationship& office) {
  if (office.strict)
    return Status::Error(L"the workbook is in the Strict Open XML form, which this spreadsheet cannot keep on save; "
                         L"save it as an ordinary .xlsx workbook");
  if (office.target.ends_with(".bin"))
    return Status::Error(L"the workbook is a binary workbook (.xlsb), which this spreadsheet does not read; "
                         L"save it as .xlsx");
  return Status::Ok();
}

}  // namespace sb::sheet::xlsx
