#pragma once
// Where per-user state lives. One root for everything a user's session keeps:
//   $SHEETBOND_HOME when set (tests point it at a fresh folder),
//   otherwise $XDG_CONFIG_HOME/sheetbond, otherwise ~/.config/sheetbond.
// Runtime sockets: $SHEETBOND_HOME/run when SHEETBOND_HOME is set, otherwise
// $XDG_RUNTIME_DIR/sheetbond (falling back to <root>/run when that is unset).
// Every folder made here is mode 0700: the registry hives and the sockets are
// the user's own and nobody else's.
#include <filesystem>
#include <string>

namespace sb {

std::filesystem::path UserRoot();
std::filesystem::path RuntimeDir();

// Creates the folder and its missing parents with mode 0700; throws
// std::filesystem::filesystem_error when that fails.
void EnsurePrivateDir(const std::filesystem::path& dir);

// Full path of the running executable (/proc/self/exe).
std::filesystem::path ExecutablePath();

}  // namespace sb
