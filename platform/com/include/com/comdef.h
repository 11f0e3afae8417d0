#pragma once
// The compiler-support classes of COM: _com_error, _bstr_t, _variant_t,
// _com_ptr_t and the smart pointers of the base interfaces.
#include "com/bstr_t.h"
#include "com/com_error.h"
#include "com/com_ptr.h"
#include "com/variant_t.h"
