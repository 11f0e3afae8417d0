// File dialogs: the backend names the file, the rules of the flags apply.
#include "base/file_names.h"
#include "framework/filedialog.h"

#include <filesystem>

#include "framework/backend.h"

// Stores the request, with null strings kept as empty ones. DoModal then asks the backend for a
// name, completes and checks it by the flags, and leaves the full path in path_, which GetFileName
// and GetFileExt take apart.
CFileDialog::CFileDialog(BOOL openFileDialog, LPCWSTR defExt, LPCWSTR fileName, DWORD flags, LPCWSTR filter,
                         CWnd* parent)
    : open_(openFileDialog),
      defExt_(defExt ? defExt : L""),
      initial_(fileName ? fileName : L""),
      filter_(filter ? filter : L""),
      flags_(flags),
      parent_(parent) {}

INT_PTR CFileDialog::DoModal() {
  auto chosen = sb::ui::CurrentBackend().ChooseFile(*this);
  if (!chosen || chosen->empty()) return IDCANCEL;
  std::filesystem::path path = sb::PathFromWide(*chosen);
  // With a default of "txt" or ".txt", "notes" becomes "notes.txt", while "notes.md" stays as
  // typed.
  if (!path.has_extension() && !defExt_.empty()) {
    std::wstring ext = defExt_[0] == L'.' ? defExt_.substr(1) : defExt_;
    path += sb::PathFromWide(L"." + ext);
  }
  // The error_code overloads do not throw, so a path that can't be examined counts as missing.
  std::error_code ec;
  // The dialog answers full paths, whatever the person typed.
  path = std::filesystem::absolute(path, ec).lexically_normal();
  bool exists = std::filesystem::exists(path, ec);
  HWND owner = parent_ ? parent_->m_hWnd : sb::ui::MainWindow();
  std::wstring name = sb::WideFromPath(path.filename());
  bool folderExists = std::filesystem::is_directory(path.parent_path(), ec);
  // Either flag requires the folder, for saving as well as opening.
  if ((flags_ & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) && !folderExists) {
    MessageBoxW(
        owner,
        (sb::WideFromPath(path.parent_path()) + L"\nPath does not exist.\nCheck the path and try again.").c_str(),
        open_ ? L"Open" : L"Save As", MB_OK | MB_ICONEXCLAMATION);
    return IDCANCEL;
  }
  if (open_ && (flags_ & OFN_FILEMUSTEXIST) && !exists) {
    MessageBoxW(owner, (name + L"\nFile not found.\nCheck the file name and try again.").c_str(), L"Open",
                MB_OK | MB_ICONEXCLAMATION);
    return IDCANCEL;
  }
  if (!open_ && (flags_ & OFN_OVERWRITEPROMPT) && exists) {
    // No is the default button, so a hasty Enter does not replace the file.
    int answer = MessageBoxW(owner, (name + L" already exists.\nDo you want to replace it?").c_str(), L"Save As",
                             MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2);
    if (answer != IDYES) return IDCANCEL;
  }
  // Set only on success; a cancelled run leaves the earlier path.
  path_ = sb::WideFromPath(path);
  return IDOK;
}

std::wstring CFileDialog::GetFileName() const { return sb::WideFromPath(sb::PathFromWide(path_).filename()); }

std::wstring CFileDialog::GetFileExt() const {
  std::wstring ext = sb::WideFromPath(sb::PathFromWide(path_).extension());
  // Drops the dot: "notes.txt" answers "txt".
  return ext.empty() ? ext : ext.substr(1);
}
