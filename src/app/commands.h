#pragma once
// The commands of group "Sheetbond" and their wrappers: the outermost place
// where a failure of a command is caught and shown.

inline constexpr const wchar_t* kCommandGroup = L"Sheetbond";

// Entry of "sbond": the keyword prompt and its handler, with the resource
// module current; every failure is reported in one message box and the
// command ends normally for the host.
void SbondCommand();
// Entry of "sbtest": the test command, without the resource module.
void SbtestCommand();

// Adds both commands to the host's command stack / removes the group; nothing
// when the host has no command stack.
void AddCommandGroup();
void RemoveCommandGroup();
