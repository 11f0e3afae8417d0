#include "import/property_cells.h"

#include <cwchar>
#include <string>

#include "drawing/db_holders.h"
#include "drawing/host_text.h"
#include "export/value_texts.h"
#include "import/cell_values.h"

namespace {

constexpr double kPi = 3.141592653589793;

std::wstring TextOf(const VARIANT& cell) {
  return cell.bstrVal ? std::wstring(cell.bstrVal, SysStringLen(cell.bstrVal)) : std::wstring();
}

bool IsNumber(const VARIANT& cell) {
  return cell.vt == VT_R8 || cell.vt == VT_R4 || cell.vt == VT_I2 || cell.vt == VT_I4;
}

// Whether the cell still holds what the export wrote: that text itself, or
// the number the spreadsheet made of it when it took it as a typed number
// (only a plain decimal number is: never "1'", "5/16" or "45d30'").
bool ShowsExportedText(const VARIANT& cell, const std::wstring& exported) {
  if (cell.vt == VT_BSTR) return TextOf(cell) == exported;
  if (!IsNumber(cell) || exported.empty()) return false;
  if (exported.find_first_not_of(L"+-0123456789.eE") != std::wstring::npos) return false;
  wchar_t* stop = nullptr;
  const double typed = std::wcstod(exported.c_str(), &stop);
  if (*stop != L'\0') return false;
  double shown = 0;
  return CellToDouble(cell, shown, CellQuantity::Distance) == CellReading::Number && shown == typed;
}

bool IsBlank(const VARIANT& cell) {
  return cell.vt == VT_EMPTY || cell.vt == VT_NULL || (cell.vt == VT_BSTR && SysStringLen(cell.bstrVal) == 0);
}

// The distance a cell gives when it says something new.
CellChange NewDistance(const VARIANT& cell, const std::wstring& exported) {
  if (IsBlank(cell) || ShowsExportedText(cell, exported)) return {};
  double value = 0;
  if (CellToDouble(cell, value, CellQuantity::Distance) == CellReading::None) return {std::nullopt, true};
  return {value};
}

// Nothing when the new value is the current one: a reference is only
// touched for a real change (its attributes are re-placed on every change).
CellChange Differing(CellChange change, double current) {
  if (change.value && *change.value == current) change.value.reset();
  return change;
}

}  // namespace

CellChange NewCoordinate(const VARIANT& cell, double current, bool jtsk) {
  CellChange shown = NewDistance(cell, CoordinateText(current, jtsk));
  if (shown.value && jtsk && current < 0) shown.value = -*shown.value;
  return Differing(shown, current);
}

CellChange NewScale(const VARIANT& cell, double current) {
  return Differing(NewDistance(cell, DistanceText(current)), current);
}

CellChange NewRotation(const VARIANT& cell, double current) {
  if (IsBlank(cell) || ShowsExportedText(cell, AngleText(current))) return {};
  double value = 0;
  switch (CellToDouble(cell, value, CellQuantity::Angle)) {
    case CellReading::Number: return Differing({value * kPi / 180}, current);
    case CellReading::Radians: return Differing({value}, current);
    case CellReading::None: break;
  }
  return {std::nullopt, true};
}

int AddPropertyChanges(const ACHAR* handle, const PropertyCells& cells, bool jtsk, ReferenceChanges& changes) {
  AcDbObjPtr<AcDbEntity> entity;
  if (!OpenEntityByHandle(handle, AcDb::kForRead, entity.receive())) return 0;
  const AcDbBlockReference* ref = AcDbBlockReference::cast(entity.get());
  if (!ref) {
    // Only the layer applies to an entity of another kind.
    changes.layer = cells.layer;
    return 0;
  }
  int refused = 0;
  auto taken = [&refused](CellChange change) {
    if (change.refused) ++refused;
    return change.value;
  };
  if (cells.coordinates == 3) {
    const AcGePoint3d now = ref->position();
    double point[3] = {now.x, now.y, now.z};
    bool moved = false;
    for (int i = 0; i < 3; ++i) {
      if (!cells.point[i]) continue;
      if (std::optional<double> v = taken(NewCoordinate(*cells.point[i], point[i], jtsk))) {
        point[i] = *v;
        moved = true;
      }
    }
    if (moved) changes.position = AcGePoint3d(point[0], point[1], point[2]);
  }
  if (cells.scales == 3) {
    const AcGeScale3d now = ref->scaleFactors();
    double factors[3] = {now.sx, now.sy, now.sz};
    bool scaled = false;
    for (int i = 0; i < 3; ++i) {
      if (std::optional<double> v = taken(NewScale(*cells.scale[i], factors[i]))) {
        factors[i] = *v;
        scaled = true;
      }
    }
    if (scaled) changes.scale = AcGeScale3d(factors[0], factors[1], factors[2]);
  }
  if (cells.rotation) changes.rotation = taken(NewRotation(*cells.rotation, ref->rotation()));
  if (cells.layer && !cells.layer->empty() && *cells.layer != TakeHostText(ref->layer())) changes.layer = cells.layer;
  return refused;
}
