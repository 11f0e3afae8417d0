#pragma once
// The integer system variables the menu load and the toolbar keyword quiet
// for their host commands (CMDECHO, CMDDIA).

// The variable's value; 0 when the host does not answer it.
int GetIntVar(const wchar_t* name);
// Sets the variable as a short integer; a refusal changes nothing.
void SetShortVar(const wchar_t* name, int value);
