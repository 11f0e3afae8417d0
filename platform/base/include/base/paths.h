#pragma once
// Where per-user state lives. One root for everything a user's session keeps:
//   $SHEETBOND_HOME when set (tests point it at a fresh folder),
//   otherwise $XDG_CONFIG_HOME/sheetbond, otherwise <home>/.config/sheetbond,
//   the home being $HOME or, when that is unset, the password database's.
// Never a shared temporary folder: with no home at all there is no root.
// Runtime sockets: $SHEETBOND_HOME/run when SHEETBOND_HOME is set, otherwise
// $XDG_RUNTIME_DIR/sheetbond (falling back to <root>/run when that is unset).
// Every folder made here is mode 0700, and the root, its registry/ and run/
// are checked to be the user's own before anything in them is trusted: code
// and class registrations are read from there.
#include <filesystem>
#include <string>

#include "base/status.h"

namespace sb {

// Empty when there is no home to put it in (see CheckUserRoot).
std::filesystem::path UserRoot();
std::filesystem::path RuntimeDir();

// Creates the folder and its missing parents with mode 0700; throws
// std::filesystem::filesystem_error when that fails.
void EnsurePrivateDir(const std::filesystem::path& dir);

// Whether `dir` may hold this user's private state: a folder (not a
// symlink) owned by the effective user with no group or other bits, below
// folders none of which lets another user swap it (each owned by the user or
// root, writable by others only when sticky). A refusal names the folder and
// the fix.
Status CheckPrivateDir(const std::filesystem::path& dir);

// Makes the root, its registry/ and the runtime folder (0700) where missing
// and checks each as CheckPrivateDir does, and that each can be written; a
// refusal says what is wrong and how to mend it. Every program calls it at
// start.
Status CheckUserRoot();

// Whether a file that is about to be run, or trusted as a list of code to
// run (a module, a startup list), may be: owned by the user or root and
// writable by nobody else, and so its folder (unless sticky).
Status CheckTrustedFile(const std::filesystem::path& file);

// Full path of the running executable (/proc/self/exe).
std::filesystem::path ExecutablePath();

}  // namespace sb
