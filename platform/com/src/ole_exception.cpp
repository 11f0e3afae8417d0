/*
 * Supplies the messages, result codes and throw helpers of the MFC-style exceptions. The helpers
 * throw pointers made with new, so the code that catches one disposes of it through Delete, which
 * frees only objects marked for it. Process reduces a caught exception to a single SCODE.
 */
#include "com/ole_exception.h"

#include <cwchar>
#include <new>

#include "com/com_error.h"

void CException::Delete() noexcept {
  if (m_bAutoDelete) delete this;
}

BOOL CException::GetErrorMessage(LPWSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const {
  if (pnHelpContext) *pnHelpContext = 0;
  if (lpszError && nMaxError > 0) lpszError[0] = L'\0';
  return FALSE;
}

BOOL CException::CopyMessage(const std::wstring& text, LPWSTR lpszError, UINT nMaxError) {
  if (lpszError == nullptr || nMaxError == 0) return FALSE;
  // One place is kept for the terminator: with nMaxError 4, "Out of memory." becomes "Out".
  // Shortened text still returns TRUE.
  std::size_t n = text.size() < nMaxError - 1 ? text.size() : nMaxError - 1;
  std::wmemcpy(lpszError, text.data(), n);
  lpszError[n] = L'\0';
  return TRUE;
}

BOOL CMemoryException::GetErrorMessage(LPWSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const {
  if (pnHelpContext) *pnHelpContext = 0;
  return CopyMessage(L"Out of memory.", lpszError, nMaxError);
}

// A null pointer matches none of the casts and gives E_UNEXPECTED, as does an exception of an
// unlisted type.
SCODE COleException::Process(const CException* e) noexcept {
  if (auto ole = dynamic_cast<const COleException*>(e)) return ole->m_sc;
  if (dynamic_cast<const CMemoryException*>(e)) return E_OUTOFMEMORY;
  if (auto dispatch = dynamic_cast<const COleDispatchException*>(e)) {
    // An explicit SCODE wins; the 16-bit code is converted only when m_scError is S_OK.
    if (dispatch->m_scError != S_OK) return dispatch->m_scError;
    return _com_error::WCodeToHRESULT(dispatch->m_wCode);
  }
  return E_UNEXPECTED;
}

BOOL COleException::GetErrorMessage(LPWSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const {
  if (pnHelpContext) *pnHelpContext = 0;
  // The code's meaning, as _com_error words it.
  return CopyMessage(_com_error(m_sc).ErrorMessage(), lpszError, nMaxError);
}

COleDispatchException::COleDispatchException(LPCWSTR lpszDescription, UINT nHelpID, WORD wCode)
    : m_wCode(wCode), m_strDescription(lpszDescription ? lpszDescription : L""), m_dwHelpContext(nHelpID) {}

BOOL COleDispatchException::GetErrorMessage(LPWSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const {
  if (pnHelpContext) *pnHelpContext = m_dwHelpContext;
  return CopyMessage(m_strDescription, lpszError, nMaxError);
}

void AfxThrowMemoryException() { throw new CMemoryException(); }

void AfxThrowOleException(SCODE sc) {
  auto* e = new COleException();
  e->m_sc = sc;
  throw e;
}

void AfxThrowOleDispatchException(WORD wCode, LPCWSTR lpszDescription, UINT nHelpID) {
  throw new COleDispatchException(lpszDescription, nHelpID, wCode);
}
