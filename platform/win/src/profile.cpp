// The profile functions of win/profile.h over whole-file reads and atomic
// whole-file writes.
#include "win/profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cwchar>
#include <filesystem>
#include <mutex>
#include <new>
#include <string>

#include "base/file_names.h"
#include "base/files/atomic_replace.h"
#include "base/files/unique_fd.h"
#include "base/paths.h"
#include "base/text.h"
#include "profile_document.h"
#include "win/kernel.h"

namespace sb::win::profile {
namespace {

namespace fs = std::filesystem;

// One lock for every profile file: a read-modify-write of one file by two
// threads must not interleave, and the calls are too rare to need finer ones.
std::mutex& ProfileMutex() {
  static std::mutex mutex;
  return mutex;
}

fs::path Resolve(LPCWSTR file_name) {
  std::wstring name = file_name && *file_name ? file_name : L"win.ini";
  if (name.find(L'/') != std::wstring::npos) return sb::PathFromWide(name);
  return sb::UserRoot() / sb::PathFromWide(name);
}

// Several errno values share one code: a missing file and a missing directory both become
// ERROR_PATH_NOT_FOUND, and an unlisted errno becomes ERROR_WRITE_FAULT.
DWORD ErrorOf(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS: return ERROR_ACCESS_DENIED;
    default: return ERROR_WRITE_FAULT;
  }
}

// A file named without a folder lies in the per-user root, where nothing is
// followed through a symbolic link (see base/paths.h).
bool InUserRoot(const fs::path& file) { return file.parent_path() == sb::UserRoot(); }

// Reads the whole file; false with errno when it cannot be read (ENOENT for a
// file that is not there, ELOOP for a link in the per-user root).
bool ReadAll(const fs::path& file, std::string& out) {
  sb::UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | (InUserRoot(file) ? O_NOFOLLOW : 0)));
  if (!fd) return false;
  char buffer[16384];
  while (true) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;  // errno survives the close of the descriptor
    if (n == 0) return true;
    out.append(buffer, static_cast<std::size_t>(n));
  }
}

// Replaces the file whole, with the old file's permissions. The INI file's
// name is the caller's own choice, so a symbolic link there is followed on
// purpose (the link stays a link), but for one in the per-user root; the
// replace itself follows none.
DWORD WriteAll(fs::path file, const std::string& bytes) {
  std::error_code ec;
  if (!InUserRoot(file) && fs::is_symlink(file, ec)) {
    fs::path target = fs::canonical(file, ec);
    if (ec) return ERROR_PATH_NOT_FOUND;
    file = target;
  }
  sb::Status s = sb::ReplaceFile(file, bytes, {.mode = sb::ReplaceOptions::Mode::kKeepTarget});
  return s ? ERROR_SUCCESS : ErrorOf(s.error_number());
}

// Needs size of at least 1, since size - 1 would wrap at zero. "hello" with size 4 stores "hel"
// and a null and returns 3.
DWORD CopyText(std::wstring_view text, LPWSTR buffer, DWORD size) {
  std::size_t n = text.size() < size ? text.size() : size - 1;
  std::wmemcpy(buffer, text.data(), n);
  buffer[n] = L'\0';
  return static_cast<DWORD>(n);
}

// Builds a list in which each name ends in a null and one more null ends the list. The names "ab"
// and "c" take 5 characters plus that last null, so size 6 returns 5.
DWORD CopyList(const std::vector<std::wstring>& names, LPWSTR buffer, DWORD size) {
  std::wstring all;
  for (const auto& name : names) {
    all += name;
    all.push_back(L'\0');
  }
  if (all.size() + 1 <= size) {
    std::wmemcpy(buffer, all.data(), all.size());
    buffer[all.size()] = L'\0';
    return static_cast<DWORD>(all.size());
  }
  if (size < 2) {
    buffer[0] = L'\0';
    return 0;
  }
  // Too small a buffer cuts the list but still ends it with two nulls. For "ab" and "c" with size
  // 5, three characters are copied, both nulls follow and 3 is returned.
  std::wmemcpy(buffer, all.data(), size - 2);
  buffer[size - 2] = L'\0';
  buffer[size - 1] = L'\0';
  return size - 2;
}

bool HasLineBreak(std::wstring_view s) { return s.find_first_of(L"\r\n") != std::wstring_view::npos; }

std::wstring_view Trimmed(std::wstring_view s) {
  while (!s.empty() && (s.front() == L' ' || s.front() == L'\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == L' ' || s.back() == L'\t')) s.remove_suffix(1);
  return s;
}

// Names and texts that would not read back as the same entry.
bool Writable(LPCWSTR section, LPCWSTR key, LPCWSTR text) {
  std::wstring_view s = Trimmed(section);
  // Parse ends a section name at the first closing bracket, so "a]b" would come back as "a".
  if (s.empty() || HasLineBreak(s) || s.find(L']') != std::wstring_view::npos) return false;
  if (key) {
    // Parse splits at the first equals sign and takes a leading bracket or semicolon for a header
    // or comment, so such keys could not be found again.
    std::wstring_view k = Trimmed(key);
    if (k.empty() || HasLineBreak(k) || k.find(L'=') != std::wstring_view::npos || k.front() == L'[' ||
        k.front() == L';')
      return false;
  }
  // A null text stands for a deletion and has nothing to check.
  return !text || !HasLineBreak(text);
}

}  // namespace
}  // namespace sb::win::profile

namespace profile = sb::win::profile;

extern "C" {

DWORD WINAPI GetPrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault,
                                      LPWSTR lpReturnedString, DWORD nSize, LPCWSTR lpFileName) {
  if (!lpReturnedString || nSize == 0) return 0;
  try {
    std::string bytes;
    {
      // A file that cannot be read reads as empty: every lookup gives its default.
      std::lock_guard lock(profile::ProfileMutex());
      (void)profile::ReadAll(profile::Resolve(lpFileName), bytes);
    }
    // Parsing works on this call's own copy of the bytes, so the lock is no longer needed.
    profile::Document doc(bytes);
    // A null section lists the section names, whatever the key is; a null key alone lists the keys
    // of one section.
    if (!lpAppName) return profile::CopyList(doc.Sections(), lpReturnedString, nSize);
    if (!lpKeyName) return profile::CopyList(doc.Keys(lpAppName), lpReturnedString, nSize);
    if (auto value = doc.Get(lpAppName, lpKeyName)) {
      SetLastError(ERROR_SUCCESS);
      return profile::CopyText(*value, lpReturnedString, nSize);
    }
    std::wstring_view fallback = lpDefault ? lpDefault : L"";
    while (!fallback.empty() && (fallback.back() == L' ' || fallback.back() == L'\t')) fallback.remove_suffix(1);
    DWORD copied = profile::CopyText(fallback, lpReturnedString, nSize);
    // The error code lets a caller tell a default from a stored value with the same text.
    SetLastError(ERROR_FILE_NOT_FOUND);
    return copied;
  } catch (...) {
    lpReturnedString[0] = L'\0';
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}

UINT WINAPI GetPrivateProfileIntW(LPCWSTR lpAppName, LPCWSTR lpKeyName, INT nDefault, LPCWSTR lpFileName) {
  if (!lpAppName || !lpKeyName) return static_cast<UINT>(nDefault);
  wchar_t text[256];
  DWORD n = GetPrivateProfileStringW(lpAppName, lpKeyName, L"", text, 256, lpFileName);
  // A missing key and an empty value both give the default, but text without leading digits, such
  // as "abc", gives 0.
  if (n == 0) return static_cast<UINT>(nDefault);
  const wchar_t* p = text;
  bool negative = *p == L'-';
  if (*p == L'-' || *p == L'+') ++p;
  UINT value = 0;
  // Stops at the first non-digit, so "12abc" gives 12. Unsigned arithmetic makes large numbers
  // wrap, and "-5" comes back as 4294967291, which is -5 when cast to INT.
  for (; *p >= L'0' && *p <= L'9'; ++p) value = value * 10u + static_cast<UINT>(*p - L'0');
  return negative ? 0u - value : value;
}

BOOL WINAPI WritePrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpString, LPCWSTR lpFileName) {
  // Three nulls are the Windows request to flush cached profile data; nothing is cached between
  // calls here, so it succeeds at once.
  if (!lpAppName && !lpKeyName && !lpString) return TRUE;
  // The null test must come first because Writable builds a string view from the section name.
  if (!lpAppName || !profile::Writable(lpAppName, lpKeyName, lpString)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  try {
    // Held from the read to the rename, so another thread's edit cannot be lost in between.
    std::lock_guard lock(profile::ProfileMutex());
    std::filesystem::path file = profile::Resolve(lpFileName);
    std::string bytes;
    // A missing file starts as an empty document. Any other read error must stop here, or the
    // write would replace contents that were not read.
    if (!profile::ReadAll(file, bytes) && errno != ENOENT) {
      SetLastError(profile::ErrorOf(errno));
      return FALSE;
    }
    profile::Document doc(bytes);
    // A null key deletes the section even when a text is given; a null text deletes only the key.
    bool changed = !lpKeyName ? doc.DeleteSection(lpAppName)
                   : !lpString ? doc.DeleteKey(lpAppName, lpKeyName)
                               : doc.Set(lpAppName, lpKeyName, lpString);
    // Without a change the file is left alone, so deleting from a missing file does not create it.
    if (!changed) return TRUE;
    if (DWORD error = profile::WriteAll(file, doc.Bytes()); error != ERROR_SUCCESS) {
      SetLastError(error);
      return FALSE;
    }
    return TRUE;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

}  // extern "C"
