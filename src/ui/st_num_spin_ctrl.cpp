#include "ui/st_num_spin_ctrl.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "base/text.h"

namespace {

// The integer position stays away from the ends of its range, so that it
// never refuses a click.
constexpr int kLowest = 0;
constexpr int kHighest = 1000;
constexpr int kCentre = 500;

}  // namespace

BEGIN_MESSAGE_MAP(CStNumSpinCtrl, CSpinButtonCtrl)
  ON_NOTIFY_REFLECT(UDN_DELTAPOS, OnDeltaPos)
END_MESSAGE_MAP()

void CStNumSpinCtrl::SetStep(double step) { step_ = step; }

double CStNumSpinCtrl::GetStep() const { return step_; }

void CStNumSpinCtrl::GetValueRange(double& minimum, double& maximum) const {
  minimum = minimum_;
  maximum = maximum_;
}

void CStNumSpinCtrl::SetValueRange(double minimum, double maximum) {
  SetRange32(kLowest, kHighest);
  minimum_ = minimum;
  maximum_ = maximum;
}

double CStNumSpinCtrl::GetValue() const {
  CWnd* buddy = GetBuddy();
  if (!buddy) return 0;
  // The ANSI code page of this platform is UTF-8; the numeric locale is the
  // one the module set at start-up (a decimal point).
  const std::string text = sb::ToUtf8(buddy->GetWindowText());
  return std::atof(text.c_str());
}

void CStNumSpinCtrl::SetValue(double value) {
  SetPos(kCentre);
  ShowValue(value);
}

std::wstring CStNumSpinCtrl::FormatValue(double value) {
  char shortest[64];
  std::snprintf(shortest, sizeof shortest, "%g", value);
  if (const char* point = std::strchr(shortest, '.')) {
    const int decimals = static_cast<int>(std::strlen(point + 1));
    decimalsShown_ = std::max(decimalsShown_, decimals);
  }
  char format[32];
  std::snprintf(format, sizeof format, "%%.%df", decimalsShown_);
  // Fixed-point output of a large value is long (up to 309 digits before
  // the point): ask for the length first.
  const int length = std::snprintf(nullptr, 0, format, value);
  if (length < 0) return std::wstring();
  std::vector<char> text(static_cast<size_t>(length) + 1);
  std::snprintf(text.data(), text.size(), format, value);
  return sb::FromUtf8(text.data());
}

void CStNumSpinCtrl::ShowValue(double value) {
  if (CWnd* buddy = GetBuddy()) buddy->SetWindowText(FormatValue(value).c_str());
}

void CStNumSpinCtrl::OnDeltaPos(NMHDR* header, LRESULT* result) {
  if (!GetBuddy()) return;
  auto* change = reinterpret_cast<NMUPDOWN*>(header);
  if (change->iPos <= change->iDelta || change->iPos >= kHighest - change->iDelta) change->iPos = kCentre;
  try {
    double value = GetValue() + change->iDelta * step_;
    value = std::min(value, maximum_);
    value = std::max(value, minimum_);
    ShowValue(value);
  } catch (const std::bad_alloc&) {
    // Out of memory the buddy keeps its text; the click is still taken.
  }
  *result = 0;
}

void SetUpCountingSpin(CStNumSpinCtrl& spin, int maximum) {
  spin.SendMessage(UDM_SETBASE, 10);
  spin.SetStep(1);
  spin.SetValueRange(1, maximum);
}

void DDX_Counting(CDataExchange* dx, int id, int& value, int maximum) {
  DDX_Text(dx, id, value);
  DDV_MinMaxInt(dx, value, 1, maximum);
}
