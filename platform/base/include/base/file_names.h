#pragma once
// File names between the system's wide texts and the file system's bytes.
// Names on disk are UTF-8 whatever the locale (a path built straight from a
// wide string would go through the C locale and fail on the first accent).
// A byte that is not part of valid UTF-8 -- a name another program wrote in
// a legacy code page -- becomes U+DC80 + byte and goes back to that byte, so
// every file that exists can still be shown, opened and saved under its name.
#include <filesystem>
#include <string>
#include <string_view>

namespace sb {

std::filesystem::path PathFromWide(std::wstring_view name);
std::wstring WideFromPath(const std::filesystem::path& file);

}  // namespace sb
