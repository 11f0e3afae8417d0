#include "app/keyword_dispatcher.h"

#include <iterator>
#include <optional>
#include <string>

#include "app/host/host_api.h"
#include "base/text.h"
#include "export/dialog_export.h"
#include "export/export_commands.h"
#include "import/worksheet_import.h"
#include "livelink/deferred_apply.h"
#include "livelink/link_keywords.h"
#include "res/ids.h"
#include "res/res_string.h"
#include "res/resource_scope.h"
#include "ui/options_keyword.h"

const KeywordEntry kKeywordTable[] = {
    {L"Export", &ExportKeyword},  // export of chosen block names
    {L"Export2", &ExportNamedBlocks},  // export of block names typed on the command line
    {L"Selection+export", &SelectionExportKeyword},  // export of chosen block names, references always selected
    {L"Export3", &ExportNamedBlocks},  // the same handler as "Export2"
    {L"Export4", nullptr},           // accepted and ignored
    {L"Import", &ImportFromExcel},   // worksheet import
    {L"Options", &OptionsKeyword},    // options dialog
    {L"Connect", &ConnectKeyword},        // live link: disconnect, connect; true
    {L"Disconnect", &DisconnectKeyword},  // live link: disconnect; true
    {L"Import2", &DrainChangeQueue},  // deferred import: drain the change queue
    {L"Toolbar", &ToolbarKeyword},
    {L"Help", &HelpKeyword},
};
const std::size_t kKeywordCount = std::size(kKeywordTable);

namespace {

// The handlers a test build put in place of the table's, by entry.
std::optional<KeywordHandler> g_replaced[std::size(kKeywordTable)];

}  // namespace

bool RunKeyword(const wchar_t* keyword) {
  bool result = false;
  // Every entry is compared: the keywords are distinct, so at most one runs.
  for (std::size_t i = 0; i < kKeywordCount; ++i) {
    if (!sb::EqualsNoCase(keyword, kKeywordTable[i].Keyword)) continue;
    KeywordHandler handler = g_replaced[i].value_or(kKeywordTable[i].Handler);
    result = handler ? handler() : false;
  }
  return result;
}

bool DispatchKeyword() {
  ResourceScope resources;
  std::wstring list = theResString.LoadResourceString(ids::strings::kKeywordList);
  std::wstring prompt = theResString.LoadResourceString(ids::strings::kKeywordPrompt);
  (void)acedInitGet(0, list.c_str());
  wchar_t keyword[133] = {};
  int rc = acedGetKword(prompt.c_str(), keyword);
  if (rc == RTNONE) return RunKeyword(L"Export");
  if (rc != RTNORM) return false;
  return RunKeyword(keyword);
}

bool SetKeywordHandler(const wchar_t* keyword, KeywordHandler handler) {
  for (std::size_t i = 0; i < kKeywordCount; ++i) {
    if (sb::EqualsNoCase(keyword, kKeywordTable[i].Keyword)) {
      g_replaced[i] = handler;
      return true;
    }
  }
  return false;
}
