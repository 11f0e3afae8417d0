#pragma once
// The C runtime's locale for this module: the user's locale for everything,
// then numbers with a decimal point whatever the user's regional settings.
// On this platform "" is the user's locale (what ".ACP" is on Windows) and
// "C" the point-decimal numeric category (what "ENU" gives there).
void SetModuleLocale();
