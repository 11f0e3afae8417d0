#pragma once
// Getting hold of the spreadsheet application: the running one, or a new one.
// Neither waits, pauses nor retries.
#include "com/activation.h"
#include "excel/excel_objects.h"

inline constexpr const char* kExcelProgId = "Excel.Application";
// In-process server and handler, local and remote server.
inline constexpr DWORD kExcelServerContext = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER |
                                             CLSCTX_REMOTE_SERVER;

// The running application of the class `progId` names (a ProgID, or a class
// id in braces), asked for _Application. S_OK and `app` filled; otherwise
// `app` empty and the failing HRESULT as it came: the class id's
// (CO_E_CLASSSTRING), GetActiveObject's (MK_E_UNAVAILABLE when none runs),
// or QueryInterface's.
[[nodiscard]] HRESULT AttachExcel(const char* progId, ExcelAppPtr& app);

// A new application of that class: CoCreateInstance for IUnknown in
// `context`, put into its running state (OleRun) when the context holds a
// local or remote server, then asked for _Application; `outer` aggregates
// (null for none). HRESULTs and `app` as AttachExcel.
[[nodiscard]] HRESULT StartExcel(const char* progId, ExcelAppPtr& app, IUnknown* outer = nullptr,
                                 DWORD context = kExcelServerContext);
