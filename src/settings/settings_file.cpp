/*
 * Moves settings to and from an INI file through the Windows profile functions, one key at a time.
 * Both directions walk the same field tables, so the names read are the names written. Reading
 * merges into the object passed in, so whatever it holds beforehand serves as the default for
 * absent keys.
 */
#include "settings/settings_file.h"

#include <climits>
#include <cwchar>
#include <span>

#include "settings/settings_fields.h"
#include "win/windows.h"

namespace {

constexpr const wchar_t* kExportSection = L"Export";
constexpr const wchar_t* kImportSection = L"Import";

// Decimal text to int the way the C library's conversion reads it; wcstol
// clamps to long, and long is wider than int here, so clamp again.
int DecimalValue(const wchar_t* text) {
  long value = std::wcstol(text, nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

void ReadSection(const std::wstring& path, const wchar_t* section, std::span<const SettingsField> fields,
                 TransferSettings& settings) {
  for (const SettingsField& field : fields) {
    wchar_t text[256] = {};
    DWORD length = GetPrivateProfileStringW(section, field.name, L"", text, 256, path.c_str());
    // The test is on the text's length, not its number: "0" has length 1 and is stored, so a saved
    // zero or false still replaces the field.
    if (length == 0) continue;  // missing or empty
    field.set(settings, DecimalValue(text));
  }
}

bool WriteSection(const std::wstring& path, const wchar_t* section, std::span<const SettingsField> fields,
                  const TransferSettings& settings) {
  for (const SettingsField& field : fields) {
    // The longest int, -2147483648, takes 11 characters and a terminator, which fits in 16.
    wchar_t text[16];
    std::swprintf(text, 16, L"%d", field.get(settings));
    // Keys written before the failing one stay in the file.
    if (!WritePrivateProfileStringW(section, field.name, text, path.c_str())) return false;
  }
  return true;
}

}  // namespace

void ReadSettingsFile(const std::wstring& path, TransferSettings& settings) {
  ReadSection(path, kExportSection, ExportFields(), settings);
  ReadSection(path, kImportSection, ImportFields(), settings);
}

bool WriteSettingsFile(const std::wstring& path, const TransferSettings& settings) {
  // The import section is not attempted once an export value has failed.
  return WriteSection(path, kExportSection, ExportFields(), settings) &&
         WriteSection(path, kImportSection, ImportFields(), settings);
}
