#pragma once
// A small dual interface and its type library, published by the test module
// libcom_core_test_typelib.so for the type-library tests.
#include "com/typelib_description.h"

// {5B0E3C2A-1D4F-4A6B-9C8D-7E6F5A4B3C2D}
inline constexpr GUID LIBID_TestCalcLib = {
    0x5B0E3C2A, 0x1D4F, 0x4A6B, {0x9C, 0x8D, 0x7E, 0x6F, 0x5A, 0x4B, 0x3C, 0x2D}};
// {6C1F4D3B-2E50-4B7C-8D9E-0F1A2B3C4D5E}
inline constexpr IID IID_ITestCalc = {0x6C1F4D3B, 0x2E50, 0x4B7C, {0x8D, 0x9E, 0x0F, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}};
// {7D205E4C-3F61-4C8D-9EAF-102B3C4D5E6F}
inline constexpr CLSID CLSID_TestCalc = {0x7D205E4C, 0x3F61, 0x4C8D, {0x9E, 0xAF, 0x10, 0x2B, 0x3C, 0x4D, 0x5E, 0x6F}};

struct ITestCalc : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE Add(LONG a, LONG b, LONG* sum) = 0;        // DISPID 1
  virtual HRESULT STDMETHODCALLTYPE get_Name(BSTR* name) = 0;                  // DISPID 2, get
  virtual HRESULT STDMETHODCALLTYPE put_Name(BSTR name) = 0;                   // DISPID 2, put
  virtual HRESULT STDMETHODCALLTYPE Fail() = 0;                                // DISPID 3
  virtual HRESULT STDMETHODCALLTYPE Scale(double factor, VARIANT item, VARIANT* out) = 0;  // DISPID 4

 protected:
  ~ITestCalc() = default;
};
SB_INTERFACE_IID(ITestCalc, IID_ITestCalc);
