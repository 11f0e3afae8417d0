/*
 * Keeps a resource scope open for the whole life of a modal options dialog.
 */
#include "ui/options_keyword.h"

#include "app/host/host_api.h"
#include "res/resource_scope.h"
#include "ui/dlg_main.h"

bool OptionsKeyword() {
  ResourceScope resources;
  CDlgMain dialog(CWnd::FromHandle(adsw_acadMainWnd()));
  return dialog.DoModal() == IDOK;
}
