#pragma once
// The About page of the options dialog: what the module is, its web link and
// the module's file version.
#include <string>

#include "res/ids.h"
#include "framework/adui.h"
#include "ui/hyper_link.h"

class CDlgAbout : public CAcUiTabChildDialog {
 public:
  static constexpr UINT kTemplate = ids::about_page::kTemplate;

  explicit CDlgAbout(CWnd* parent = nullptr);

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  DECLARE_MESSAGE_MAP()

 private:
  CHyperLink m_link;  // 1018
};

// The file version of the module file as "%u.%u.%u.%u", most significant
// first, from its version resource; empty when it has none.
std::wstring ModuleFileVersion(HMODULE module);
