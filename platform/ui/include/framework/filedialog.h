#pragma once
// The file-open and file-save dialogs. The running backend supplies the
// person's answer (the scripted "~file PATH" line, the console's input). The
// chosen name gets the default extension when it has none and becomes a
// full path (a relative one is taken from the working folder); with
// OFN_PATHMUSTEXIST or OFN_FILEMUSTEXIST a missing folder is reported and
// cancels; on save with OFN_OVERWRITEPROMPT an existing file is confirmed
// with a Yes/No box (No cancels); on open with OFN_FILEMUSTEXIST a missing
// file is reported and cancels. Another answer is not asked for: a refusal
// ends the dialog with IDCANCEL (where a person would try again).
#include <string>

#include "framework/wnd.h"

class CFileDialog {
 public:
  // filter: "Settings (*.ini)|*.ini|All files (*.*)|*.*||".
  explicit CFileDialog(BOOL openFileDialog, LPCWSTR defExt = nullptr, LPCWSTR fileName = nullptr,
                       DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCWSTR filter = nullptr,
                       CWnd* parent = nullptr);
  virtual ~CFileDialog() = default;
  // IDOK or IDCANCEL.
  virtual INT_PTR DoModal();
  std::wstring GetPathName() const { return path_; }
  std::wstring GetFileName() const;
  std::wstring GetFileExt() const;

  BOOL IsOpen() const { return open_; }
  std::wstring DefaultExtension() const { return defExt_; }
  std::wstring InitialName() const { return initial_; }
  std::wstring Filter() const { return filter_; }
  DWORD Flags() const { return flags_; }
  CWnd* Parent() const { return parent_; }

 private:
  BOOL open_;
  std::wstring defExt_, initial_, filter_, path_;
  DWORD flags_;
  CWnd* parent_;
};
