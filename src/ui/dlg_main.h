#pragma once
// The options dialog: the Export, Import and About pages on one tab
// control, the settings menu button (write all settings to a settings file
// or read them back from one) and the reset button. It loads a fresh
// settings record when it opens and saves one only on OK; resetting or
// reading a file changes what the pages hold, never the registry.
#include "res/ids.h"
#include "settings/transfer_settings.h"
#include "framework/adui.h"
#include "ui/dlg_about.h"
#include "ui/dlg_export.h"
#include "ui/dlg_import.h"
#include "ui/st_menu_button.h"

class CDlgMain : public CAcUiTabMainDialog {
 public:
  static constexpr UINT kTemplate = ids::options_dialog::kTemplate;
  // The pages, by tab.
  enum Page { kExportPage = 0, kImportPage = 1, kAboutPage = 2 };

  explicit CDlgMain(CWnd* parent = nullptr);

  // What the pages' members hold, as a record.
  TransferSettings Settings() const;

  CDlgExport& ExportPage() { return m_export; }
  CDlgImport& ImportPage() { return m_import; }

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnHelpInfo(HELPINFO* info);
  void OnSettingsMenu();
  void OnReset();
  DECLARE_MESSAGE_MAP()

 private:
  // Both pages' members from the record, shown in their controls.
  void Show(const TransferSettings& settings);
  // Validates and takes over the page's controls; false (the range message
  // shown, the page brought to front with the focus on the control) when a
  // value is refused.
  bool TakeOver(CDialog& page, Page index);
  void ReadSettings();
  void WriteSettings();
  // The file dialog of the settings menu; empty when cancelled.
  std::wstring ChooseSettingsFile(bool open);

  CAdUiTab m_tab;               // 1012
  CStMenuButton m_settingsButton;  // 3
  CDlgExport m_export;
  CDlgImport m_import;
  CDlgAbout m_about;
};
