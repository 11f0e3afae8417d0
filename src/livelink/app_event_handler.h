#pragma once
// CAppEventHandler: the live link's COM object. It lives on the sink thread,
// in that thread's apartment, and is reached from the main thread only
// through its marshalled IAppEventHandler. Enable subscribes its sink part
// to the running spreadsheet's application events, Disable ends that; every
// SheetChange becomes one record of the change queue.
#include <atomic>

#include "com/dispatch.h"
#include "com/dispatch_impl.h"
#include "livelink/sbond_lib.h"

// The spreadsheet's application events.
// {00024413-0000-0000-C000-000000000046}
inline constexpr IID DIID_ExcelAppEvents = {0x00024413, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
// {00024500-0000-0000-C000-000000000046}
inline constexpr CLSID CLSID_ExcelApplication = {0x00024500, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr DISPID kDispidSheetChange = 0x61C;
// The cookie while the sink is not subscribed.
inline constexpr DWORD kNoCookie = 0xFEFEFEFE;

class CAppEventHandler;

// One event the sink handles: sink id, dispinterface, DISPID, handler and the
// types its arguments are converted to (declared order).
struct SinkMapEntry {
  UINT sinkId;
  const IID* dispinterface;
  DISPID dispid;
  void (CAppEventHandler::*handler)(IDispatch* sh, IDispatch* target);
  VARTYPE argumentTypes[2];
};

class CAppEventHandler final
    : public sb::com::IDispatchImpl<IAppEventHandler, &IID_IAppEventHandler, &LIBID_SbondLib> {
 public:
  CAppEventHandler();  // a lock on the COM module for the object's lifetime
  CAppEventHandler(const CAppEventHandler&) = delete;
  CAppEventHandler& operator=(const CAppEventHandler&) = delete;

  // IUnknown, IAppEventHandler, IDispatch.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  // Attaches to the running spreadsheet and subscribes. The attach failure
  // as it came (nothing else changes); E_FAIL while still subscribed; else
  // S_OK, whatever the subscription's outcome.
  HRESULT STDMETHODCALLTYPE Enable() override;
  // Unsubscribes and lets the spreadsheet go. Always S_OK.
  HRESULT STDMETHODCALLTYPE Disable() override;

  // SheetChange(Sh, Target): queues every cell of the changed range. The
  // range is taken from the first argument, then from the second; when
  // neither reads, a message box tells the COM error.
  void OnSheetChange(IDispatch* sh, IDispatch* target);

  bool IsSubscribed() const { return m_cookie != kNoCookie; }

  // On the sink thread, about once a second: notices that the spreadsheet
  // it is subscribed to has ended (a call to it fails as the connection
  // fails), and subscribes again once a spreadsheet runs again, until
  // Disable. Each change is posted as LinkNews for the main thread to tell.
  void Watch();

 private:
  ~CAppEventHandler();

  // The sink for AppEvents (sink id 1), sharing the owner's count.
  class Sink final : public IDispatch {
   public:
    explicit Sink(CAppEventHandler& owner) : m_owner(owner) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return m_owner.AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return m_owner.Release(); }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* pctinfo) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                                     DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* pExcepInfo,
                                     UINT* puArgErr) override;
    // The call information of a DISPID: always carried by the sink map.
    HRESULT GetFuncInfoFromId(const IID&, DISPID, LCID, void*) { return E_NOTIMPL; }

   private:
    CAppEventHandler& m_owner;
  };

  // Appends the range's cells; raises _com_error when its first cell, sheet
  // or book does not read.
  void QueueChange(IDispatch* range);

  std::atomic<ULONG> m_refs{0};
  Sink m_sink{*this};
  IDispatch* m_pExcelApp = nullptr;  // _Application, while subscribed
  DWORD m_cookie = kNoCookie;
  bool m_lost = false;  // subscribed, then the spreadsheet ended; not yet back
};

// The whole list of handled events.
extern const SinkMapEntry kAppEventsSinkMap[1];
