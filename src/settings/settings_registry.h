#pragma once
// The registry store of TransferSettings: the Export and Import keys under
// HKEY_CURRENT_USER, one REG_DWORD per field. The application object's
// LoadTransferSettings and SaveTransferSettings are these.
#include "settings/transfer_settings.h"

// The defaults overlaid with every value the registry holds as a REG_DWORD.
// Nothing is range-checked (the options dialog does that). Never fails as
// far as the caller sees: whatever cannot be read keeps its default, and
// when the Export key is missing (or fails to close) the import group keeps
// its defaults too.
void LoadTransferSettings(TransferSettings& settings);

// Writes every field, the Export key first, creating the keys as needed.
// False at the first failure, leaving the values after it (and, when it is
// in the Export key, the whole Import key) as they were. The older
// "Coords" value is never written, so the three coordinate values override
// it from then on.
[[nodiscard]] bool SaveTransferSettings(const TransferSettings& settings);
