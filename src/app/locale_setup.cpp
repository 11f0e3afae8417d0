#include "app/locale_setup.h"

#include <clocale>

void SetModuleLocale() {
  // A user locale the C library does not know leaves the categories as they
  // were; the numeric category is set regardless.
  std::setlocale(LC_ALL, "");
  std::setlocale(LC_NUMERIC, "C");
}
