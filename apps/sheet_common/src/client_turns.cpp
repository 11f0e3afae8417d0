/*
 * Lets one client process at a time call the server: Admit keeps the holder's turn alive, Gone
 * ends it, both under mu_.
 */
#include "sheetapp/client_turns.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "base/paths.h"

namespace sb::sheetapp {

bool ClientTurns::IsThisProgram(long pid) {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
  return !ec && exe == sb::ExecutablePath();
}

bool ClientTurns::Admit(long pid, Clock::time_point now) {
  std::lock_guard lock(mu_);
  if (pid == holder_) {
    last_call_ = now;
    return true;
  }
  // A person's command neither waits for the turn nor takes it.
  if (IsThisProgram(pid)) return true;
  // The gap runs from the holder's last call: with 2 s, another client is refused after 1.5 s and
  // takes over at 2 s.
  if (holder_ != 0 && now - last_call_ < gap_) return false;
  holder_ = pid;
  last_call_ = now;
  return true;
}

void ClientTurns::Gone(long pid) {
  std::lock_guard lock(mu_);
  if (pid == holder_) holder_ = 0;
}

}  // namespace sb::sheetapp
