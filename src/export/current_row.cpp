/*
 * Holds the row counter that flows and sheet writer share.
 */
#include "export/current_row.h"

std::int32_t CurrentRow = 1;
