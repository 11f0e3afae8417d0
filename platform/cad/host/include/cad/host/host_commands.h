#pragma once
// The host's own commands (group ACAD_MAIN) and the prompt helpers they share.
#include <optional>
#include <string>

#include "cad/host/command_stack.h"

namespace sb::cad::host {

void RegisterHostCommands(CommandStack& commands);
// The commands that work on the drawing database (LIST, SELECT, -INSERT,
// -ATTEDIT, -LAYER); registered only in builds with that layer.
void RegisterDrawingCommands(CommandStack& commands);

// One answer; nullopt when cancelled (noted for "*Cancel*") or input ended.
std::optional<std::wstring> PromptText(const std::wstring& prompt);
// A keyword of list (host syntax); Enter gives fallback (nullopt fallback:
// Enter asks again). Invalid answers print "Invalid option keyword." and ask
// again.
std::optional<std::wstring> PromptKeyword(const std::wstring& prompt, const std::wstring& list,
                                          std::optional<std::wstring> fallback);
// Prints a line on the command line (starting on a fresh line).
void Say(const std::wstring& text);

}  // namespace sb::cad::host
