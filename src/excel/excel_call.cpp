/*
 * Passes a member table entry and its variadic arguments to the COM invoke helper and turns a
 * failing HRESULT into a raised error.
 */
#include "excel/excel_call.h"

#include <cstdarg>

#include "com/dispatch_call.h"

void CallMember(IDispatch* object, const ExcelMember& member, void* result, ...) {
  va_list args;
  va_start(args, result);
  IErrorInfo* info = nullptr;
  HRESULT hr = _com_invoke_helper(object, member.dispid, member.kind, member.result, result, member.arguments, args,
                                  &info);
  va_end(args);
  if (FAILED(hr)) _com_raise_error(hr, info);  // takes over info's reference
  // Success can still leave an error object.
  if (info) info->Release();
}
