/*
 * Writes the HKEY_CLASSES_ROOT entries through which COM clients find and start the spreadsheet
 * server. WriteRegistration first builds the command line with QuoteProgram, then lists every key
 * and value, and only at the end passes them to SetText, so a program path that cannot be quoted
 * leaves the registry untouched.
 */
#include "sheetapp/registration.h"

#include <vector>

#include "base/text.h"
#include "sheet/engine/ids.h"
#include "win/winreg.h"

namespace sb::sheetapp {

namespace {

using sb::sheet::engine::CLSID_Application;

std::wstring GuidText(const GUID& g) {
  wchar_t text[CHARS_IN_GUID];
  StringFromGUID2(g, text, CHARS_IN_GUID);
  return text;
}

// Creates `path` under HKEY_CLASSES_ROOT and sets its value `name` (null:
// the default value) to `value`.
long SetText(const std::wstring& path, const wchar_t* name, const std::wstring& value) {
  HKEY key = nullptr;
  LSTATUS rc = RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
  if (rc != ERROR_SUCCESS) return rc;
  rc = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                      static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
  return rc;
}

// The system's marshaler for IDispatch: interfaces that name it as their proxy/stub cross
// processes without a proxy of their own.
constexpr wchar_t kDispatchMarshaler[] = L"{00020420-0000-0000-C000-000000000046}";

}  // namespace

std::wstring QuoteProgram(const std::wstring& program) {
  // A quote inside the path would end the quoted part early, so the result is empty and the caller
  // must check for it.
  if (program.find(L'"') != std::wstring::npos) return {};
  return L"\"" + program + L"\"";
}

long WriteRegistration(const std::filesystem::path& program, const std::wstring& description,
                       const std::wstring& serve_options) {
  const std::wstring clsid = GuidText(CLSID_Application);
  const std::wstring quoted = QuoteProgram(sb::FromUtf8(program.string()));
  if (quoted.empty()) return ERROR_BAD_PATHNAME;
  // For /opt/my app/sheet and options -v this gives "/opt/my app/sheet" serve -v; without options
  // no trailing blank is left.
  const std::wstring command = quoted + L" serve" + (serve_options.empty() ? L"" : L" " + serve_options);
  struct Entry {
    std::wstring path;
    const wchar_t* name;
    std::wstring value;
  };
  std::vector<Entry> entries = {
      {L"CLSID\\" + clsid, nullptr, description},
      {L"CLSID\\" + clsid + L"\\ProgID", nullptr, sb::sheet::engine::kProgId},
      {L"CLSID\\" + clsid + L"\\LocalServer32", nullptr, command},
      {sb::sheet::engine::kProgId, nullptr, description},
      {std::wstring(sb::sheet::engine::kProgId) + L"\\CLSID", nullptr, clsid},
  };
  const std::pair<const IID*, const wchar_t*> interfaces[] = {
      {&sb::sheet::engine::IID__Application, L"_Application"},
      {&sb::sheet::engine::IID__Workbook, L"_Workbook"},
      {&sb::sheet::engine::IID__Worksheet, L"_Worksheet"},
      {&sb::sheet::engine::DIID_AppEvents, L"AppEvents"},
  };
  for (const auto& [iid, name] : interfaces) {
    std::wstring key = L"Interface\\" + GuidText(*iid);
    entries.push_back({key, nullptr, name});
    entries.push_back({key + L"\\ProxyStubClsid32", nullptr, kDispatchMarshaler});
  }
  // The first failure ends the loop with its code; entries already written stay, and a later run
  // sets them again.
  for (const Entry& e : entries)
    if (long rc = SetText(e.path, e.name, e.value); rc != ERROR_SUCCESS) return rc;
  return ERROR_SUCCESS;
}

}  // namespace sb::sheetapp
