#include "settings/settings_registry.h"

#include <span>

#include "settings/registry_store.h"
#include "settings/settings_fields.h"

namespace {

namespace store = settings_store;

// The value when the key holds it as a full REG_DWORD; nothing otherwise.
bool ReadValue(HKEY key, const wchar_t* name, int* value) {
  DWORD type = REG_NONE, data = 0, size = 0;
  if (store::ReadDword(key, name, &type, &data, &size) != ERROR_SUCCESS) return false;
  if (type != REG_DWORD || size != sizeof(DWORD)) return false;
  *value = static_cast<int>(data);
  return true;
}

void ReadFields(HKEY key, std::span<const SettingsField> fields, TransferSettings& settings) {
  for (const SettingsField& field : fields) {
    int value = 0;
    if (ReadValue(key, field.name, &value)) field.set(settings, value);
  }
}

// Opens the key for writing, creating it when it is not there.
bool OpenOrCreate(const wchar_t* path, HKEY* key) {
  if (store::OpenForWriting(path, key) == ERROR_SUCCESS) return true;
  return store::Create(path, key) == ERROR_SUCCESS;
}

bool WriteKey(const wchar_t* path, std::span<const SettingsField> fields, const TransferSettings& settings) {
  HKEY key = nullptr;
  if (!OpenOrCreate(path, &key)) return false;
  for (const SettingsField& field : fields) {
    if (store::WriteDword(key, field.name, static_cast<DWORD>(field.get(settings))) != ERROR_SUCCESS) {
      (void)store::Close(key);
      return false;
    }
  }
  return store::Close(key) == ERROR_SUCCESS;
}

}  // namespace

void LoadTransferSettings(TransferSettings& settings) {
  settings.SetDefaults();

  HKEY key = nullptr;
  if (store::OpenForReading(store::kExportKey, &key) != ERROR_SUCCESS) return;
  // "Coords" is read after "BlockNames" and before the three values it
  // stands for, so each of them, when present, overrides it.
  std::span<const SettingsField> fields = ExportFields();
  constexpr size_t kFirstCoordinate = 3;  // "XCoord"
  ReadFields(key, fields.first(kFirstCoordinate), settings);
  int coords = 0;
  if (ReadValue(key, L"Coords", &coords)) {
    settings.XCoord = settings.YCoord = settings.ZCoord = coords != 0;
  }
  ReadFields(key, fields.subspan(kFirstCoordinate), settings);
  if (store::Close(key) != ERROR_SUCCESS) return;

  if (store::OpenForReading(store::kImportKey, &key) != ERROR_SUCCESS) return;
  ReadFields(key, ImportFields(), settings);
  (void)store::Close(key);
}

bool SaveTransferSettings(const TransferSettings& settings) {
  return WriteKey(store::kExportKey, ExportFields(), settings) &&
         WriteKey(store::kImportKey, ImportFields(), settings);
}
