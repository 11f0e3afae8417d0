// The registry functions of win/winreg.h over the two per-user hives.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

#include "base/text.h"
#include "registry_hive.h"
#include "registry_reg_file.h"
#include "win/registry_test_hooks.h"
#include "win/winreg.h"

namespace sb::win::reg {
namespace {

constexpr std::size_t kMaxValueNameLength = 16383;
// KeyOf accepts a handle that has at least one of the bits it is asked for, so any one of these
// rights is enough to delete a key or tree.
constexpr REGSAM kWriteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | DELETE;

// A handle stands for a path from the hive's root, not for a node in the tree. The key is looked
// up again on each call, so a handle can outlive its key and then gets ERROR_KEY_DELETED. An empty
// path is the root itself.
struct OpenKey {
  int hive = 0;
  Path path;
  REGSAM access = 0;
  bool predefined = false;
};

// All the state behind the entry points, guarded by one mutex. Apart from WriteAllPending, which
// locks for itself, the methods expect the caller to hold it. The mutex is not recursive, so an
// entry point that calls another one must not be holding it.
class Registry {
 public:
  static Registry& Get() {
    // Never destroyed: threads may still call in while the process exits.
    static Registry* instance = [] {
      auto* r = new Registry;
      // Registered once, together with the instance. Changes made through handles that are still
      // open at a normal exit reach their files here.
      std::atexit([] { Registry::Get().WriteAllPending(); });
      return r;
    }();
    return *instance;
  }

  std::mutex mutex;
  // The order is fixed: OpenKey::hive is an index into this array, 0 for HKEY_CURRENT_USER and 1
  // for HKEY_CLASSES_ROOT.
  Hive hives[2] = {Hive(L"HKEY_CURRENT_USER", "HKCU.reg"), Hive(L"HKEY_CLASSES_ROOT", "HKCR.reg")};
  std::unordered_map<std::uintptr_t, OpenKey> handles;
  // Only ever grows, so the value of a closed handle is not soon given to another key and its late
  // use is reported as invalid.
  std::uintptr_t next_handle = 0x1000;
  int fail_value_write_in = 0;  // counts down to the injected failure
  LONG fail_value_write_error = 0;
  LONG fail_file_write_error = 0;

  // With nothing pending this returns before the injected failure is looked at, so an idle close
  // does not use it up. An injected failure takes the place of one write and leaves the changes
  // pending for the next attempt.
  LONG Write(int hive) {
    if (!hives[hive].pending()) return ERROR_SUCCESS;
    if (fail_file_write_error != 0) {
      LONG error = fail_file_write_error;
      fail_file_write_error = 0;
      return error;
    }
    return hives[hive].Write();
  }

  void WriteAllPending() {
    std::lock_guard lock(mutex);
    // Nobody is left to receive an error at exit, and a failure in the first hive must not keep
    // the second from being written.
    for (int hive = 0; hive < 2; ++hive) (void)Write(hive);
  }

  // The handle is a number dressed as a pointer and is only used as a key into handles: 0x1000
  // first, then 0x1004, 0x1008 and so on.
  HKEY Add(OpenKey key) {
    std::uintptr_t id = next_handle;
    next_handle += 4;
    handles.emplace(id, std::move(key));
    return reinterpret_cast<HKEY>(id);
  }

  // The open key behind a handle, its hive brought up to date.
  LONG Resolve(HKEY handle, OpenKey& out) {
    if (handle == HKEY_CURRENT_USER || handle == HKEY_CLASSES_ROOT) {
      // The predefined roots are not in the handle table. They carry full access, and the last
      // field makes Changed write at once.
      out = OpenKey{handle == HKEY_CURRENT_USER ? 0 : 1, {}, KEY_ALL_ACCESS, true};
    } else {
      auto it = handles.find(reinterpret_cast<std::uintptr_t>(handle));
      if (it == handles.end()) return ERROR_INVALID_HANDLE;
      out = it->second;
    }
    // Comes before any lookup in the tree, so that KeyOf finds its key in the tree as it stands
    // after the update.
    hives[out.hive].Sync();
    return ERROR_SUCCESS;
  }

  // Resolve, then the key itself with a check of the rights the call needs.
  LONG KeyOf(HKEY handle, REGSAM needed, OpenKey& open, reg::Key*& key) {
    // The order decides the error: a bad handle first, then a deleted key, then missing rights.
    // Passing 0 as needed skips the rights check. The key pointer leads into the hive's tree, so
    // use it only while the lock is held.
    if (LONG rc = Resolve(handle, open); rc != ERROR_SUCCESS) return rc;
    key = Find(hives[open.hive].tree(), open.path);
    if (!key) return ERROR_KEY_DELETED;
    if (needed != 0 && (open.access & needed) == 0) return ERROR_ACCESS_DENIED;
    return ERROR_SUCCESS;
  }

  // A change made through a predefined root is written at once: nobody
  // closes those handles.
  LONG Changed(const OpenKey& open, Op op) {
    // Through an ordinary handle the change stays pending until a key of this hive is closed or
    // flushed, a change through a root writes the hive, or the process exits.
    hives[open.hive].Change(std::move(op));
    return open.predefined ? Write(open.hive) : ERROR_SUCCESS;
  }
};

// Splits at backslashes; a null or empty text gives an empty path, meaning the key itself. One
// trailing backslash is dropped, so "A\B\" gives A and B, while a leading or doubled one is
// ERROR_BAD_PATHNAME. After an error, out may hold the parts read so far.
LONG ParseSubKey(LPCWSTR sub_key, Path& out) {
  out.clear();
  if (!sub_key || !*sub_key) return ERROR_SUCCESS;
  std::wstring_view rest(sub_key);
  if (rest.front() == L'\\') return ERROR_BAD_PATHNAME;
  if (rest.back() == L'\\') rest.remove_suffix(1);
  while (true) {
    auto cut = rest.find(L'\\');
    std::wstring_view part = rest.substr(0, cut);
    if (part.empty()) return ERROR_BAD_PATHNAME;
    if (part.size() > kMaxKeyNameLength || !IsStorableName(part)) return ERROR_INVALID_PARAMETER;
    out.emplace_back(part);
    if (cut == std::wstring_view::npos) return ERROR_SUCCESS;
    rest.remove_prefix(cut + 1);
  }
}

// A null name and an empty one both mean the key's default value.
std::wstring ValueName(LPCWSTR name) { return name ? std::wstring(name) : std::wstring(); }

Path Joined(const Path& a, const Path& b) {
  Path out = a;
  out.insert(out.end(), b.begin(), b.end());
  return out;
}

// The spelling already in the tree for each existing component, so handles
// and later creations keep the names as they were first made.
Path Spelled(reg::Key& root, const Path& path) {
  Path out;
  reg::Key* key = &root;
  for (const auto& part : path) {
    // Once a component is missing, key stays null, and that component and those after it keep the
    // caller's spelling.
    key = key ? key->FindSubkey(part) : nullptr;
    out.push_back(key ? key->name : part);
  }
  return out;
}

// The handle is granted what was asked for, and KeyOf holds later calls to it. The two WOW64 flags
// choose a registry view rather than a right, so they are taken out.
REGSAM Granted(REGSAM desired) {
  desired &= ~static_cast<REGSAM>(KEY_WOW64_32KEY | KEY_WOW64_64KEY);
  if (desired & MAXIMUM_ALLOWED) desired = KEY_ALL_ACCESS;
  return desired;
}

// Copies `size` bytes into a caller's buffer with the registry's rules.
LONG CopyData(const std::vector<BYTE>& data, LPBYTE buffer, LPDWORD size) {
  auto needed = static_cast<DWORD>(data.size());
  // Without a buffer this is a size query that succeeds. With one, size must not be null, which
  // the entry points check beforehand. A buffer that is too small is left untouched and the needed
  // size is reported.
  if (buffer) {
    if (*size < needed) {
      *size = needed;
      return ERROR_MORE_DATA;
    }
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (needed) std::memcpy(buffer, data.data(), needed);
  }
  if (size) *size = needed;
  return ERROR_SUCCESS;
}

// A name into a caller's buffer of *chars characters (null included).
LONG CopyName(const std::wstring& name, LPWSTR buffer, LPDWORD chars) {
  // Equal is already too small, because the null needs a place: a name of 3 characters needs
  // *chars to be at least 4, and *chars is 3 afterwards. Unlike CopyData, a failure does not
  // report the needed size.
  if (*chars <= name.size()) return ERROR_MORE_DATA;
  std::wmemcpy(buffer, name.data(), name.size());
  buffer[name.size()] = L'\0';
  *chars = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

// No exception leaves an entry point: memory exhaustion becomes its code.
template <typename F>
LONG Guarded(F&& body) {
  // A lock taken inside body is released as the exception unwinds, so the mutex is free again when
  // the error code is returned.
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return ERROR_OUTOFMEMORY;
  } catch (...) {
    return ERROR_GEN_FAILURE;
  }
}

}  // namespace
}  // namespace sb::win::reg

using sb::win::reg::Registry;
namespace reg = sb::win::reg;

extern "C" {

// Gives out a new handle for a key that must exist. The result is set to null early, so later
// failures leave no stale handle behind. REG_OPTION_OPEN_LINK is accepted but changes nothing.
LSTATUS WINAPI RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult) {
  return reg::Guarded([&]() -> LONG {
    if (!phkResult) return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    if (ulOptions & ~static_cast<DWORD>(REG_OPTION_OPEN_LINK)) return ERROR_INVALID_PARAMETER;
    reg::Path sub;
    if (LONG rc = reg::ParseSubKey(lpSubKey, sub); rc != ERROR_SUCCESS) return rc;
    Registry& r = Registry::Get();
    std::lock_guard lock(r.mutex);
    reg::OpenKey open;
    reg::Key* key;
    // No right is needed on the parent handle; the new handle's rights come from samDesired alone.
    if (LONG rc = r.KeyOf(hKey, 0, open, key); rc != ERROR_SUCCESS) return rc;
    if (!reg::Find(*key, sub)) return ERROR_FILE_NOT_FOUND;
    reg::Path full = reg::Joined(open.path, sub);
    *phkResult = r.Add(reg::OpenKey{open.hive, reg::Spelled(r.hives[open.hive].tree(), full), reg::Granted(samDesired),
                                    false});
    return ERROR_SUCCESS;
  });
}

LSTATUS WINAPI RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD Reserved, LPWSTR lpClass, DWORD dwOptions,
                               REGSAM samDesired, const SECURITY_ATTRIBUTES* lpSecurityAttributes,
                               PHKEY phkResult, LPDWORD lpdwDisposition) {
  return reg::Guarded([&]() -> LONG {
    if (!phkResult) return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    // A null subkey is refused, while an empty one means hKey itself. lpClass and
    // lpSecurityAttributes are ignored.
    if (!lpSubKey || Reserved != 0 || dwOptions != REG_OPTION_NON_VOLATILE) return ERROR_INVALID_PARAMETER;
    reg::Path sub;
    if (LONG rc = reg::ParseSubKey(lpSubKey, sub); rc != ERROR_SUCCESS) return rc;
    Registry& r = Registry::Get();
    std::lock_guard lock(r.mutex);
    reg::OpenKey open;
    reg::Key* key;
    if (LONG rc = r.KeyOf(hKey, 0, open, key); rc != ERROR_SUCCESS) return rc;
    reg::Path full = reg::Spelled(r.hives[open.hive].tree(), reg::Joined(open.path, sub));
    // The depth counts from the hive's root, so the path of the parent handle is part of it.
    if (full.size() > reg::kMaxKeyDepth) return ERROR_INVALID_PARAMETER;
    DWORD disposition = REG_OPENED_EXISTING_KEY;
    if (!reg::Find(*key, sub)) {
      // The right to create is needed only when the key is missing; opening an existing key this
      // way works without it.
      if ((open.access & KEY_CREATE_SUB_KEY) == 0) return ERROR_ACCESS_DENIED;
      disposition = REG_CREATED_NEW_KEY;
      // Written when the new key is closed, even when made through a root.
      r.hives[open.hive].Change(reg::CreateKeyOp{full});
    }
    *phkResult = r.Add(reg::OpenKey{open.hive, std::move(full), reg::Granted(samDesired), false});
    if (lpdwDisposition) *lpdwDisposition = disposition;
    return ERROR_SUCCESS;
  });
}

// Closing any handle writes all pending changes of its hive, including those made through other
// handles. A predefined root has no table entry to remove, but closing it writes as well.
LSTATUS WINAPI RegCloseKey(HKEY hKey) {
  return reg::Guarded([&]() -> LONG {
    Registry& r = Registry::Get();
    std::lock_guard lock(r.mutex);
    int hive;
    if (hKey == HKEY_CURRENT_USER || hKey == HKEY_CLASSES_ROOT) {
      hive = hKey == HKEY_CURRENT_USER ? 0 : 1;
    } else {
      auto it = r.handles.find(reinterpret_cast<std::uintptr_t>(hKey));
      if (it == r.handles.end()) return ERROR_INVALID_HANDLE;
      // Read before the erase, which makes the iterator invalid.
      hive = it->second.hive;
      r.handles.erase(it);
    }
    // Only pending changes need the hive brought up to date (a moved root
    // drops them); closing after reads looks at no file.
    if (!r.hives[hive].pending()) return ERROR_SUCCESS;
    r.hives[hive].Sync();
    // The handle is already gone at this point. If the write fails, its error is returned, but
    // closing the same handle again gives ERROR_INVALID_HANDLE.
    return r.Write(hive);
  });
}

LSTATUS WINAPI RegFlushKey(HKEY hKey) {
  return reg::Guarded([&]() -> LONG {
    Registry& r = Registry::Get();
    std::lock_guard lock(r.mutex);
    reg::OpenKey open;
    // Resolve rather than KeyOf: flushing needs no rights and works even when the handle's key has
    // been deleted, since the whole hive is written.
    if (LONG rc = r.Resolve(hKey, open); rc != ERROR_SUCCESS) return rc;
    return r.Write(open.hive);
  });
}

LSTATUS WINAPI RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                                LPDWORD lpcbData) {
  return reg::Guarded([&]() -> LONG {
    if (lpReserved || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
    Registry& r = Registry::Get();
    std::lock_guard lock(r.mutex);
    reg::OpenKey open;
    reg::Key* key;
    if (LONG rc = r.KeyOf(hKey, KEY_QUERY_VALUE, open, key); rc != ERROR_SUCCESS) return rc;
    const reg::Value* value = key->FindValue(reg::ValueName(lpValueName));
    if (!value) return ERROR_FILE_NOT_FOUND;
    // Set before the data is copied, so the type is known even when the result is ERROR_MORE_DATA.
    // RegQueryValueW depends on this.
    if (lpType) *lpType = value->type;
    return reg::CopyData(value->data, lpData, lpcbData);
  });
}

// Arguments are checked and the data is copied before the lock is taken. The value then goes to
// the hive as one change, written at once only for a predefined root.
LSTATUS WINAPI RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                              DWORD cbData) {
  return reg::Guarded([&]() -> LONG {
    if (Reserved != 0) return ERROR_INVALID_PARAMETER;
    if (!lpData && cbData != 0) return ERROR_NOACCESS;
    reg::Value value;
    value.name = reg::ValueName(lpValueName);
    value.type = dwType;
    if (cbData) value.data.assign(lpData, lpData + cbData);
    if (value.name.size() > reg::kMaxValueNameLength || !reg::IsStorableName(value.name))
      return ERROR_INVALID_PARAMETER;
    // Only the string types have their contents checked; data of other types is stored as it
    // comes.
    if ((dwType == REG_SZ || dwType == REG_EXPAND_SZ || dwType == REG_MULTI_SZ) && !reg::IsStorableString(value.data))
      return ERROR_INVALID_PARAMETER;
    Registry& r = Registry::Get();
    std::lock_guard lock(r.mutex);
    reg::OpenKey open;
    reg::Key* key;
    if (LONG rc = r.KeyOf(hKey, KEY_SET_VALUE, open, key); rc != ERROR_SUCCESS) return rc;
    // Reached only by calls whose arguments, handle and rights are in order, so others do not
    // count. A count of 3 lets two writes through and fails the third; at 0 it is off again.
    if (r.fail_value_write_in > 0 && --r.fail_value_write_in == 0) return r.fail_value_write_error;
    return r.Changed(open, reg::SetValueOp{open.path, std::move(value)});
  });
}

LSTATUS WINAPI RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName) {
  return reg::Guarded([&]() -> LONG {
    Registry& r = Registry::Get();
    std::lock_guard lock(r.mutex);
    reg::OpenKey open;
    reg::Key* key;
    if (LONG rc = r.KeyOf(hKey, KEY_SET_VALUE, open, key); rc != ERROR_SUCCESS) return rc;
    std::wstring name = reg::ValueName(lpValueName);
    // Checked first, so that deleting a missing value records no change and causes no write.
    if (!key->FindValue(name)) return ERROR_FILE_NOT_FOUND;
    return r.Changed(open, reg::DeleteValueOp{open.path, std::move(name)});
  });
}

LSTATUS WINAPI RegDeleteTreeW(HKEY hKey, LPCWSTR lpSubKey) {
  return reg::Guarded([&]() -> LONG {
    reg::Path sub;
    if (LONG rc = reg::ParseSubKey(lpSubKey, sub); rc != ERROR_SUCCESS) return rc;
    Registry& r = Registry::Get();
    std::lock_guard lock(r.mutex);
    reg::OpenKey open;
    reg::Key* key;
    if (LONG rc = r.KeyOf(hKey, reg::kWriteRights, open, key); rc != ERROR_SUCCESS) return rc;
    if (!reg::Find(*key, sub)) return ERROR_FILE_NOT_FOUND;
    // The second field is true when no subkey was named, that is, when the call is about the
    // handle's own key.
    return r.Changed(open, reg::DeleteTreeOp{reg::Joined(open.path, sub), sub.empty()});
  });
}

LSTATUS WINAPI RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey) {
  return reg::Guarded([&]() -> LONG {
    // Null is refused here, but an empty text passes and names the handle's own key.
    if (!lpSubKey) return ERROR_INVALID_PARAMETER;
    reg::Path sub;
    if (LONG rc = reg::ParseSubKey(lpSubKey, sub); rc != ERROR_SUCCESS) return rc;
    Registry& r = Registry::Get();
    std::lock_guard lock(r.mutex);
    reg::OpenKey open;
    reg::Key* key;
    if (LONG rc = r.KeyOf(hKey, reg::kWriteRights, open, key); rc != ERROR_SUCCESS) return rc;
    reg::Key* target = reg::Find(*key, sub);
    if (!target) return ERROR_FILE_NOT_FOUND;
    reg::Path full = reg::Joined(open.path, sub);
    // An empty full path is the root of a hive, which cannot be deleted. Subkeys also block the
    // call, and RegDeleteTreeW is the one for those; values do not. Handles still open on the key
    // get ERROR_KEY_DELETED from KeyOf afterwards.
    if (full.empty() || !target->subkeys.empty()) return ERROR_ACCESS_DENIED;
    return r.Changed(open, reg::DeleteKeyOp{std::move(full)});
  });
}

LSTATUS WINAPI RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                             LPWSTR lpClass, LPDWORD lpcchClass, PFILETIME lpftLastWriteTime) {
  return reg::Guarded([&]() -> LONG {
    if (!lpName || !lpcchName || lpReserved || (lpClass && !lpcchClass)) return ERROR_INVALID_PARAMETER;
    Registry& r = Registry::Get();
    std::lock_guard lock(r.mutex);
    reg::OpenKey open;
    reg::Key* key;
    if (LONG rc = r.KeyOf(hKey, KEY_ENUMERATE_SUB_KEYS, open, key); rc != ERROR_SUCCESS) return rc;
    if (dwIndex >= key->subkeys.size()) return ERROR_NO_MORE_ITEMS;
    // The index is a position in the current set of subkeys. If the key at 0 is deleted during a
    // rising enumeration, the next one moves to 0 and asking for 1 skips it.
    const reg::Key& child = *std::next(key->subkeys.begin(), dwIndex)->second;
    if (LONG rc = reg::CopyName(child.name, lpName, lpcchName); rc != ERROR_SUCCESS) return rc;
    if (lpClass && *lpcchClass > 0) {
      lpClass[0] = L'\0';
      *lpcchClass = 0;
    }
    // The time belongs to the hive, so all keys in it report the same one.
    if (lpftLastWriteTime) *lpftLastWriteTime = r.hives[open.hive].LastWriteTime();
    return ERROR_SUCCESS;
  });
}

LSTATUS WINAPI RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName,
                             LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  return reg::Guarded([&]() -> LONG {
    if (!lpValueName || !lpcchValueName || lpReserved || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
    Registry& r = Registry::Get();
    std::lock_guard lock(r.mutex);
    reg::OpenKey open;
    reg::Key* key;
    if (LONG rc = r.KeyOf(hKey, KEY_QUERY_VALUE, open, key); rc != ERROR_SUCCESS) return rc;
    if (dwIndex >= key->values.size()) return ERROR_NO_MORE_ITEMS;
    const reg::Value& value = key->values[dwIndex];
    // Overwrites *lpcchValueName with the name's length even if the data then does not fit. A
    // retry must set it back: after "Path" it is 4, and 4 is too small for that name and its null.
    if (LONG rc = reg::CopyName(value.name, lpValueName, lpcchValueName); rc != ERROR_SUCCESS) return rc;
    if (lpType) *lpType = value.type;
    return reg::CopyData(value.data, lpData, lpcbData);
  });
}

LSTATUS WINAPI RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved,
                                LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen,
                                LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen,
                                LPDWORD lpcbSecurityDescriptor, PFILETIME lpftLastWriteTime) {
  return reg::Guarded([&]() -> LONG {
    if (lpReserved || (lpClass && !lpcchClass)) return ERROR_INVALID_PARAMETER;
    Registry& r = Registry::Get();
    std::lock_guard lock(r.mutex);
    reg::OpenKey open;
    reg::Key* key;
    if (LONG rc = r.KeyOf(hKey, KEY_QUERY_VALUE, open, key); rc != ERROR_SUCCESS) return rc;
    // Name lengths are in characters without the null, so a buffer for RegEnumKeyExW or
    // RegEnumValueW needs one more. max_data is in bytes.
    DWORD max_subkey = 0, max_name = 0, max_data = 0;
    for (const auto& [name, child] : key->subkeys) max_subkey = std::max<DWORD>(max_subkey, child->name.size());
    for (const auto& v : key->values) {
      max_name = std::max<DWORD>(max_name, v.name.size());
      max_data = std::max<DWORD>(max_data, v.data.size());
    }
    if (lpClass && *lpcchClass > 0) lpClass[0] = L'\0';
    if (lpcchClass) *lpcchClass = 0;
    if (lpcSubKeys) *lpcSubKeys = static_cast<DWORD>(key->subkeys.size());
    if (lpcbMaxSubKeyLen) *lpcbMaxSubKeyLen = max_subkey;
    if (lpcbMaxClassLen) *lpcbMaxClassLen = 0;
    if (lpcValues) *lpcValues = static_cast<DWORD>(key->values.size());
    if (lpcbMaxValueNameLen) *lpcbMaxValueNameLen = max_name;
    if (lpcbMaxValueLen) *lpcbMaxValueLen = max_data;
    if (lpcbSecurityDescriptor) *lpcbSecurityDescriptor = 0;
    if (lpftLastWriteTime) *lpftLastWriteTime = r.hives[open.hive].LastWriteTime();
    return ERROR_SUCCESS;
  });
}

LSTATUS WINAPI RegOpenKeyW(HKEY hKey, LPCWSTR lpSubKey, PHKEY phkResult) {
  return RegOpenKeyExW(hKey, lpSubKey, 0, KEY_ALL_ACCESS, phkResult);
}

LSTATUS WINAPI RegCreateKeyW(HKEY hKey, LPCWSTR lpSubKey, PHKEY phkResult) {
  // RegCreateKeyExW refuses a null subkey, so it is passed on as empty, which opens hKey itself.
  return RegCreateKeyExW(hKey, lpSubKey ? lpSubKey : L"", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                         phkResult, nullptr);
}

// Creates the subkey if needed and sets its default value. cbData is ignored; the size comes from
// the text itself, so "ab" is stored as three characters with its null.
LSTATUS WINAPI RegSetValueW(HKEY hKey, LPCWSTR lpSubKey, DWORD dwType, LPCWSTR lpData, DWORD cbData) {
  if (dwType != REG_SZ || !lpData) return ERROR_INVALID_PARAMETER;
  HKEY key = nullptr;
  LONG rc = RegCreateKeyExW(hKey, lpSubKey ? lpSubKey : L"", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                            nullptr, &key, nullptr);
  if (rc != ERROR_SUCCESS) return rc;
  rc = RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(lpData),
                      static_cast<DWORD>((std::wcslen(lpData) + 1) * sizeof(WCHAR)));
  // The value set through this handle is written by the close, so its result matters. An error
  // from setting the value takes precedence.
  LONG closed = RegCloseKey(key);
  return rc != ERROR_SUCCESS ? rc : closed;
}

// Reads the default value of a subkey through a handle of its own. *lpcbData is updated only on
// success or ERROR_MORE_DATA, where it holds the size in bytes including the null.
LSTATUS WINAPI RegQueryValueW(HKEY hKey, LPCWSTR lpSubKey, LPWSTR lpData, PLONG lpcbData) {
  if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
  HKEY key = nullptr;
  LONG rc = RegOpenKeyExW(hKey, lpSubKey, 0, KEY_QUERY_VALUE, &key);
  if (rc != ERROR_SUCCESS) return rc;
  DWORD type = REG_NONE;
  DWORD size = lpcbData ? static_cast<DWORD>(*lpcbData) : 0;
  rc = RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<LPBYTE>(lpData), lpcbData ? &size : nullptr);
  if (rc == ERROR_FILE_NOT_FOUND) {
    // No default value reads as the empty text.
    rc = ERROR_SUCCESS;
    type = REG_SZ;
    if (lpcbData) {
      if (lpData && *lpcbData < static_cast<LONG>(sizeof(WCHAR))) rc = ERROR_MORE_DATA;
      else if (lpData) lpData[0] = L'\0';
      // The empty text still takes one character, its null.
      size = sizeof(WCHAR);
    }
  } else if (rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA) {
    // Also checked when the buffer was too small, so the caller is not told to make room for data
    // that is no text.
    if (type != REG_SZ && type != REG_EXPAND_SZ) rc = ERROR_INVALID_DATA;
  }
  if (lpcbData && (rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA)) *lpcbData = static_cast<LONG>(size);
  RegCloseKey(key);
  return rc;
}

}  // extern "C"

namespace sb::win::test {

// n counts from 1, so 1 fails the next value write, and 0 turns the injection off.
void FailNthRegistryValueWrite(int n, LONG error) {
  Registry& r = Registry::Get();
  std::lock_guard lock(r.mutex);
  r.fail_value_write_in = n;
  r.fail_value_write_error = error;
}

// Hits the next write of either hive that has pending changes, once; 0 clears it.
void FailNextRegistryFileWrite(LONG error) {
  Registry& r = Registry::Get();
  std::lock_guard lock(r.mutex);
  r.fail_file_write_error = error;
}

// Handles given out before become invalid, and next_handle is not reset, so new ones do not take
// their values. Injected failures stay set.
void ForgetRegistryState() {
  Registry& r = Registry::Get();
  std::lock_guard lock(r.mutex);
  r.handles.clear();
  for (auto& hive : r.hives) hive.Forget();
}

}  // namespace sb::win::test
