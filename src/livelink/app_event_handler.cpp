#include "livelink/app_event_handler.h"

#include <string>
#include <vector>

#include "com/com_error.h"
#include "com/connection_point.h"
#include "com/running_object_table.h"
#include "com/variant.h"
#include "excel/com_report.h"
#include "excel/excel_objects.h"
#include "livelink/change_queue.h"
#include "livelink/com_module.h"
#include "livelink/link_news.h"
#include "livelink/range_address.h"
#include "res/ids.h"
#include "res/res_string.h"
#include "res/resource_scope.h"
#include "win/windows.h"

namespace {

// The caller owns the returned point and releases it. Null means the application offers no
// connection points or none for these events.
IConnectionPoint* FindAppEventsPoint(IDispatch* app) {
  IConnectionPointContainer* container = nullptr;
  if (FAILED(app->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container))) ||
      !container)
    return nullptr;
  IConnectionPoint* point = nullptr;
  if (FAILED(container->FindConnectionPoint(DIID_ExcelAppEvents, &point))) point = nullptr;
  container->Release();
  return point;
}

// A block of more than one cell (a whole column cleared, a whole sheet)
// keeps only the cells a change can reach the drawing through, so that its
// drain takes as long as the sheet's rows do, not the sheet's size.
void ClipToReachableCells(WorksheetPtr& sheet, std::vector<CellBlock>& blocks) {
  if (blocks.size() == 1 && blocks[0].columns == 1 && blocks[0].rows == 1) return;
  std::vector<CellBlock> used;
  try {
    const _bstr_t address = sheet.GetUsedRange().GetAddress();
    if (const wchar_t* text = address) used = BlocksOfAddress(text);
  } catch (const _com_error&) {
    return;  // no used range to go by: every cell stays
  }
  if (used.size() != 1) return;
  std::vector<CellBlock> kept;
  for (const CellBlock& b : blocks)
    if (std::optional<CellBlock> part = Reachable(b, used[0])) kept.push_back(*part);
  blocks = std::move(kept);
}

}  // namespace

const SinkMapEntry kAppEventsSinkMap[1] = {
    {1, &DIID_ExcelAppEvents, kDispidSheetChange, &CAppEventHandler::OnSheetChange, {VT_DISPATCH, VT_DISPATCH}},
};

CAppEventHandler::CAppEventHandler() { TheComModule().Lock(); }

CAppEventHandler::~CAppEventHandler() {
  // The sink thread disables before it lets the object go; this is the last
  // word for a subscription still open.
  (void)Disable();
  TheComModule().Unlock();
}

HRESULT CAppEventHandler::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IAppEventHandler) {
    *ppv = static_cast<IAppEventHandler*>(this);
    AddRef();
    return S_OK;
  }
  return E_NOINTERFACE;
}

ULONG CAppEventHandler::AddRef() { return ++m_refs; }

// The count is copied to a local because no member may be read after `delete this`.
ULONG CAppEventHandler::Release() {
  const ULONG left = --m_refs;
  if (left == 0) delete this;
  return left;
}

HRESULT CAppEventHandler::Enable() {
  IUnknown* running = nullptr;
  HRESULT hr = GetActiveObject(CLSID_ExcelApplication, nullptr, &running);
  if (FAILED(hr)) return hr;
  IDispatch* app = nullptr;
  hr = running->QueryInterface(IID_ExcelApplication, reinterpret_cast<void**>(&app));
  running->Release();
  if (FAILED(hr)) return hr;
  // An application kept from an earlier Enable gives up its reference here, before the new pointer
  // replaces it.
  if (m_pExcelApp) m_pExcelApp->Release();
  m_pExcelApp = app;
  if (IsSubscribed()) return E_FAIL;
  if (IConnectionPoint* point = FindAppEventsPoint(m_pExcelApp)) {
    DWORD cookie = 0;
    // A refused Advise leaves m_cookie at kNoCookie, so IsSubscribed, not the S_OK below, tells
    // whether events will arrive.
    if (SUCCEEDED(point->Advise(static_cast<IDispatch*>(&m_sink), &cookie))) m_cookie = cookie;
    point->Release();
  }
  return S_OK;
}

HRESULT CAppEventHandler::Disable() {
  m_lost = false;
  if (!m_pExcelApp) return S_OK;
  if (IConnectionPoint* point = FindAppEventsPoint(m_pExcelApp)) {
    (void)point->Unadvise(m_cookie);
    point->Release();
  }
  m_cookie = kNoCookie;
  m_pExcelApp->Release();
  m_pExcelApp = nullptr;
  return S_OK;
}

void CAppEventHandler::Watch() {
  if (IsSubscribed()) {
    UINT count = 0;
    // The cheapest call there is; an object that has no type information
    // still answers it.
    const HRESULT hr = m_pExcelApp->GetTypeInfoCount(&count);
    if (SUCCEEDED(hr) || hr == E_NOTIMPL) return;
    // Its proxy is let go without a word to the application that is gone.
    m_pExcelApp->Release();
    m_pExcelApp = nullptr;
    m_cookie = kNoCookie;
    m_lost = true;
    PostLinkNews(LinkNews::Lost);
    return;
  }
  if (!m_lost) return;
  if (SUCCEEDED(Enable()) && IsSubscribed()) {
    m_lost = false;
    PostLinkNews(LinkNews::Back);
  }
}

void CAppEventHandler::QueueChange(IDispatch* range) {
  if (range) range->AddRef();
  RangePtr cells = RangePtr::FromResult(range);
  const LONG column = cells.GetColumn();
  const LONG row = cells.GetRow();
  WorksheetPtr sheet = cells.GetWorksheet();
  WorkbookPtr book = sheet.GetParent();
  const _bstr_t bookName = book.GetName();
  const _bstr_t sheetName = sheet.GetName();
  // Every cell of the range is queued as its first one is: a paste or a
  // fill changes them all.
  std::vector<CellBlock> blocks;
  try {
    const _bstr_t address = cells.GetAddress();
    if (const wchar_t* text = address) blocks = BlocksOfAddress(text);
  } catch (const _com_error&) {
    // A range that gives no address: its first cell alone, as it came.
  }
  if (blocks.empty()) blocks.push_back({column, row, 1, 1});
  ClipToReachableCells(sheet, blocks);
  for (const CellBlock& b : blocks)
    TheChangeQueue().AppendBlock(MakeChangeInfo(b.column, b.row, sheetName, bookName), b.columns, b.rows);
}

void CAppEventHandler::OnSheetChange(IDispatch* sh, IDispatch* target) {
  ResourceScope resources;
  try {
    try {
      QueueChange(sh);
      return;
    } catch (const _com_error&) {
    }
    // The spreadsheet passes the sheet first and the range second.
    try {
      QueueChange(target);
    } catch (const _com_error& e) {
      const std::wstring text = ComErrorText(e);
      const std::wstring caption = theResString.LoadResourceString(ids::strings::kLiveLinkCaption);
      (void)MessageBoxW(nullptr, text.c_str(), caption.c_str(), MB_OK);
    }
  } catch (...) {
    // Nothing leaves an event handler.
  }
}

HRESULT CAppEventHandler::Sink::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  // The sink answers IUnknown with its own pointer, not the owner's, so the two are separate COM
  // identities despite the shared count.
  if (riid == DIID_ExcelAppEvents || riid == IID_IUnknown || riid == IID_IDispatch) {
    *ppv = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  return E_NOINTERFACE;
}

HRESULT CAppEventHandler::Sink::GetTypeInfoCount(UINT* pctinfo) {
  if (!pctinfo) return E_POINTER;
  *pctinfo = 0;
  return E_NOTIMPL;
}

HRESULT CAppEventHandler::Sink::Invoke(DISPID dispIdMember, REFIID, LCID, WORD, DISPPARAMS* pDispParams, VARIANT*,
                                       EXCEPINFO*, UINT* puArgErr) {
  for (const SinkMapEntry& entry : kAppEventsSinkMap) {
    if (entry.sinkId != 1 || *entry.dispinterface != DIID_ExcelAppEvents || entry.dispid != dispIdMember) continue;
    constexpr UINT kCount = 2;
    if (!pDispParams || pDispParams->cArgs != kCount) return DISP_E_BADPARAMCOUNT;
    // Arguments come last first; the handler takes them in declared order.
    VARIANT args[kCount];
    // Both are initialised before any conversion, because the clearing loop below visits both even
    // when the first conversion fails and the second is never tried.
    for (UINT i = 0; i < kCount; ++i) VariantInit(&args[i]);
    HRESULT hr = S_OK;
    for (UINT i = 0; i < kCount && SUCCEEDED(hr); ++i) {
      // With two arguments, i = 0 reads rgvarg[1] (the sheet) and i = 1 reads rgvarg[0] (the
      // range). puArgErr gets the index in rgvarg, not the declared position.
      hr = VariantChangeType(&args[i], &pDispParams->rgvarg[kCount - 1 - i], 0, entry.argumentTypes[i]);
      if (FAILED(hr) && puArgErr) *puArgErr = kCount - 1 - i;
    }
    if (SUCCEEDED(hr)) (m_owner.*entry.handler)(args[0].pdispVal, args[1].pdispVal);
    for (VARIANT& v : args) (void)VariantClear(&v);
    return hr;
  }
  // Application events that are not in the sink map are accepted and ignored.
  return S_OK;
}
