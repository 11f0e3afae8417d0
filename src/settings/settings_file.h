#pragma once
// The settings file the options dialog writes and reads back: an INI file
// with the sections "Export" and "Import" and the registry's value names
// ("Coords" excepted), each value the field's integer in decimal.
#include <string>

#include "settings/transfer_settings.h"

// Replaces each field whose key is present and not empty; the others keep
// what they hold. A value is read up to 255 characters and converted as a
// decimal integer: leading blanks and a sign, digits up to the first other
// character, 0 when there are none; beyond the range of int it stops at
// the nearest end of the range. A missing or unreadable file changes
// nothing.
void ReadSettingsFile(const std::wstring& path, TransferSettings& settings);

// Writes the 22 export values, then the 4 import values, in the stores'
// order. False at the first value that could not be written.
[[nodiscard]] bool WriteSettingsFile(const std::wstring& path, const TransferSettings& settings);
