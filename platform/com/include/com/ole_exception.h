#pragma once
// The window framework's failure types for OLE and automation, kept with the
// COM stand-in so the framework stand-in and the module share one set.
//
// The framework raises them as heap objects: `throw new COleException`, and
// the catcher ends them with Delete() — catch (COleException* e) { ...;
// e->Delete(); }. Delete() frees an object made on the heap by the raising
// functions below and does nothing to one made on the stack with
// CException(FALSE).
// Texts are std::wstring (the framework's CString holds the same wide text).
#include <string>

#include "com/hresult.h"
#include "com/types.h"

class CException {
 public:
  // bAutoDelete TRUE: Delete() frees the object (heap objects raised by the
  // framework); FALSE for an object that lives on the stack.
  explicit CException(BOOL bAutoDelete = TRUE) noexcept : m_bAutoDelete(bAutoDelete) {}
  virtual ~CException() = default;
  CException(const CException&) = delete;
  CException& operator=(const CException&) = delete;

  void Delete() noexcept;

  // Copies the failure's text (at most nMaxError characters with the
  // terminator) and, when asked, its help context. FALSE when there is no text.
  virtual BOOL GetErrorMessage(LPWSTR lpszError, UINT nMaxError, UINT* pnHelpContext = nullptr) const;

 protected:
  // Copies `text` into the caller's buffer, cutting it to size.
  static BOOL CopyMessage(const std::wstring& text, LPWSTR lpszError, UINT nMaxError);

 public:
  BOOL m_bAutoDelete;
};

// Out of memory, as the framework raises it (AfxThrowMemoryException).
class CMemoryException : public CException {
 public:
  using CException::CException;
  BOOL GetErrorMessage(LPWSTR lpszError, UINT nMaxError, UINT* pnHelpContext = nullptr) const override;
};

// A failed OLE call, with its status code.
class COleException : public CException {
 public:
  COleException() noexcept = default;
  // The status code of any framework exception: m_sc of an OLE failure,
  // E_OUTOFMEMORY for a memory failure, m_scError (or the wCode as an
  // HRESULT) for a dispatch failure, E_UNEXPECTED for anything else.
  static SCODE Process(const CException* pAnyException) noexcept;
  BOOL GetErrorMessage(LPWSTR lpszError, UINT nMaxError, UINT* pnHelpContext = nullptr) const override;

  SCODE m_sc = S_OK;
};

// A failure an automation member reports to its caller.
class COleDispatchException : public CException {
 public:
  COleDispatchException(LPCWSTR lpszDescription, UINT nHelpID, WORD wCode);
  BOOL GetErrorMessage(LPWSTR lpszError, UINT nMaxError, UINT* pnHelpContext = nullptr) const override;

  WORD m_wCode;                 // the server's error number (0 when m_scError is used)
  SCODE m_scError = S_OK;       // a status code instead of an error number
  std::wstring m_strDescription;
  std::wstring m_strSource;
  std::wstring m_strHelpFile;
  DWORD m_dwHelpContext;
};

// Raise a new heap object of the type (never return).
[[noreturn]] void AfxThrowMemoryException();
[[noreturn]] void AfxThrowOleException(SCODE sc);
// wCode: the server's error number; nHelpID: help context (0 for none).
[[noreturn]] void AfxThrowOleDispatchException(WORD wCode, LPCWSTR lpszDescription, UINT nHelpID = 0);
