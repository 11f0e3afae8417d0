/*
 * Builds and frees resbuf chains. SlotOf decides from the type code which member of resval is in
 * use, and both acutBuildList and acutRelRb rely on it, so a node's restype must keep its kind of
 * slot for as long as the node lives. Strings are copied on the way in and freed with their node.
 */
#include <cstdarg>
#include <cwchar>

#include "cad/adsdefs.h"

namespace {

enum class Slot { Text, Short, Long, Real, Point, None };

Slot SlotOf(int type) {
  switch (type) {
    case RTSTR: return Slot::Text;
    case RTSHORT: return Slot::Short;
    case RTLONG: return Slot::Long;
    case RTREAL: case RTANG: return Slot::Real;
    case RTPOINT: case RT3DPOINT: return Slot::Point;
    case RTDXF0: return Slot::Text;
    case RTNIL: case RTT: case RTLB: case RTLE: case RTVOID: case RTNONE: return Slot::None;
    default: break;
  }
  // DXF group codes, as the host's filters use them.
  if ((type >= 0 && type <= 9) || (type >= 100 && type <= 109) || (type >= 300 && type <= 369) ||
      (type >= 410 && type <= 419) || type == 999 || (type >= 1000 && type <= 1009))
    return Slot::Text;
  if ((type >= 60 && type <= 79) || (type >= 170 && type <= 179) || (type >= 270 && type <= 289) ||
      (type >= 370 && type <= 389) || (type >= 400 && type <= 409))
    return Slot::Short;
  if ((type >= 90 && type <= 99) || (type >= 420 && type <= 429) || (type >= 440 && type <= 459) ||
      type == 1071)
    return Slot::Long;
  if ((type >= 10 && type <= 18) || (type >= 1010 && type <= 1013)) return Slot::Point;
  // Codes outside the ranges above, such as 40, carry a double.
  return Slot::Real;
}

}  // namespace

// Null becomes an empty string, so a text node from acutBuildList holds a buffer that acutRelRb
// can delete[].
ACHAR* acutNewString(const ACHAR* text) {
  if (!text) text = L"";
  size_t n = std::wcslen(text);
  ACHAR* copy = new ACHAR[n + 1];
  std::wmemcpy(copy, text, n + 1);
  return copy;
}

resbuf* acutNewRb(int type) {
  resbuf* rb = new resbuf();
  rb->restype = static_cast<short>(type);
  return rb;
}

int acutRelRb(resbuf* chain) {
  while (chain) {
    // Read before the delete, which takes rbnext with it.
    resbuf* next = chain->rbnext;
    if (SlotOf(chain->restype) == Slot::Text) delete[] chain->resval.rstring;
    delete chain;
    chain = next;
  }
  return RTNORM;
}

// Each value must be passed in the type its slot reads, or the arguments after it are misread. A
// type of 0 ends the list, so an entity type goes in as RTDXF0.
resbuf* acutBuildList(int type, ...) {
  va_list args;
  va_start(args, type);
  resbuf* head = nullptr;
  resbuf** tail = &head;
  for (int t = type; t != 0; t = va_arg(args, int)) {
    resbuf* rb = acutNewRb(t);
    switch (SlotOf(t)) {
      case Slot::Text: rb->resval.rstring = acutNewString(va_arg(args, const ACHAR*)); break;
      case Slot::Short: rb->resval.rint = static_cast<short>(va_arg(args, int)); break;
      case Slot::Long: rb->resval.rlong = static_cast<std::int32_t>(va_arg(args, long)); break;
      case Slot::Real: rb->resval.rreal = va_arg(args, double); break;
      case Slot::Point: {
        // A point arrives as a pointer to three reals; null gives 0,0,0.
        const ads_real* p = va_arg(args, const ads_real*);
        for (int i = 0; i < 3; ++i) rb->resval.rpoint[i] = p ? p[i] : 0.0;
        break;
      }
      case Slot::None: break;
    }
    *tail = rb;
    tail = &rb->rbnext;
  }
  va_end(args);
  return head;
}
