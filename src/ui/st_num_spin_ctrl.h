#pragma once
// CStNumSpinCtrl: an up-down control that steps a floating-point value shown
// in its buddy edit. The control's own integer position only carries the
// arrow clicks (it is kept near 500 of 0..1000); the value lives in the
// buddy's text, which the person may also type into.
#include <limits>
#include <string>

#include "framework/afxwin.h"

class CStNumSpinCtrl : public CSpinButtonCtrl {
 public:
  CStNumSpinCtrl() = default;

  virtual void SetStep(double step);
  virtual double GetStep() const;
  // Both limits through the references.
  virtual void GetValueRange(double& minimum, double& maximum) const;
  // Stores the limits and gives the integer position its 0..1000 range;
  // neither the shown value nor the decimals change.
  virtual void SetValueRange(double minimum, double maximum);
  // The buddy's text read as a decimal number (the C runtime's conversion:
  // leading blanks skipped, reading stops at the first character that does
  // not fit, no number at all gives 0); 0 without a buddy.
  virtual double GetValue() const;
  // Centres the integer position, then shows the value in the buddy.
  virtual void SetValue(double value);

 protected:
  // Reflected UDN_DELTAPOS: one arrow click steps the value.
  void OnDeltaPos(NMHDR* header, LRESULT* result);
  DECLARE_MESSAGE_MAP()

  // The display format: as many decimals as the most precise value shown so
  // far by this control ("%g" decides how many a value has).
  std::wstring FormatValue(double value);
  void ShowValue(double value);

  // The smallest positive normal double, not the most negative one: a spin
  // that was never given a range does not step below zero.
  double minimum_ = std::numeric_limits<double>::min();
  double maximum_ = std::numeric_limits<double>::max();
  double step_ = 1.0;
  int decimalsShown_ = 0;
};

// The options pages' row and column spins: decimal, one a click, from 1 to
// `maximum`.
void SetUpCountingSpin(CStNumSpinCtrl& spin, int maximum);
// The number in such a spin's buddy edit `id` exchanged with `value`, kept
// from 1 to `maximum` as the spin is.
void DDX_Counting(CDataExchange* dx, int id, int& value, int maximum);
