#pragma once
// The registration that makes a spreadsheet program the spreadsheet
// application of the user's session, in HKEY_CLASSES_ROOT (the program
// registered last is the one the module attaches to or starts):
//   CLSID\{00024500-...}                 the application's class
//       ProgID = "Excel.Application"
//       LocalServer32 = "<the program>" serve [options]   (a Windows command line)
//   Excel.Application\CLSID = {00024500-...}
//   Interface\{iid}\ProxyStubClsid32 = the dispatch marshaler, for the
//       interfaces callers ask a proxy for (_Application, _Workbook,
//       _Worksheet) and the AppEvents dispinterface a sink is asked for.
#include <filesystem>
#include <string>

namespace sb::sheetapp {

// Writes the registration for `program`, described as `description`, with
// `serve_options` after "serve" on its command line; the registry's status
// (ERROR_SUCCESS or the first failure; ERROR_BAD_PATHNAME for a program
// path no command line can name).
[[nodiscard]] long WriteRegistration(const std::filesystem::path& program, const std::wstring& description,
                                     const std::wstring& serve_options = {});

// `program` quoted as the first argument of a Windows command line, where
// backslashes count as they stand and the name ends at the next quote; empty
// for a path holding a quote, which no command line can name.
std::wstring QuoteProgram(const std::wstring& program);

}  // namespace sb::sheetapp
