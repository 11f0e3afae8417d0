#include "export/export_rows.h"

#include "app/host/host_api.h"
#include "drawing/att_info.h"
#include "drawing/block_references.h"
#include "drawing/db_holders.h"
#include "drawing/drawing_identity.h"
#include "drawing/host_text.h"
#include "excel/excel_app.h"
#include "export/current_row.h"
#include "export/tag_order.h"
#include "export/value_texts.h"
#include "export/worksheet_writer.h"
#include "res/ids.h"
#include "res/res_string.h"

namespace {

using namespace ids::strings;

std::wstring Text(UINT id) { return theResString.LoadResourceString(id); }

// The three lists of one reference's row. Only the first reference of a
// block name writes its header, so only its row gathers the header texts
// and keys (two resource strings a column); the others build their values.
struct RowCells {
  explicit RowCells(bool withHeader) : WithHeader(withHeader) {}

  const bool WithHeader;
  RowTexts Header;
  RowTexts Keys;
  RowTexts Values;  // the handle first

  void AddHeader(UINT header, UINT key) {
    if (!WithHeader) return;
    Header.push_back(Text(header));
    Keys.push_back(Text(key));
  }
  void AddProperty(UINT header, UINT key, std::wstring value) {
    AddHeader(header, key);
    Values.push_back(std::move(value));
  }
};

std::wstring HandleText(const AcDbBlockReference* reference) {
  AcDbHandle handle;
  reference->getAcDbHandle(handle);
  ACHAR buffer[32] = {};
  handle.getIntoAsciiBuffer(buffer);
  return buffer;
}

void AddPropertyColumns(const AcDbBlockReference* reference, const TransferSettings& s, RowCells& row) {
  AcGePoint3d at = reference->position();
  auto coordinate = [&](double v) { return CoordinateText(v, s.JTSK); };
  if (s.XCoord) row.AddProperty(kXHeader, kXKey, coordinate(at.x));
  if (s.YCoord) row.AddProperty(kYHeader, kYKey, coordinate(at.y));
  if (s.ZCoord) row.AddProperty(kZHeader, kZKey, coordinate(at.z));
  if (s.Rotation) row.AddProperty(kRotationHeader, kRotationKey, AngleText(reference->rotation()));
  if (s.Scale) {
    AcGeScale3d scale = reference->scaleFactors();
    row.AddProperty(kScaleXHeader, kScaleXKey, DistanceText(scale.sx));
    row.AddProperty(kScaleYHeader, kScaleYKey, DistanceText(scale.sy));
    row.AddProperty(kScaleZHeader, kScaleZKey, DistanceText(scale.sz));
  }
  if (s.LayerNames) {
    ACHAR* layer = reference->layer();
    bool has = layer != nullptr;
    std::wstring name = TakeHostText(layer);
    row.AddHeader(kLayerHeader, kLayerKey);
    // The header stays even when the host names no layer; only the value goes.
    if (has) row.Values.push_back(std::move(name));
  }
  if (s.LayoutNames) {
    const ACHAR* layout = acdbHostApplicationServices()->layoutManager()->findActiveLayout(true);
    if (layout) row.AddProperty(kLayoutHeader, kLayoutKey, layout);
  }
}

// The header records the drawing its rows come from, as the comment of the
// cell after its last one (no text is written there, and the import and the
// live link take a column whose header comment is no property key for none
// of theirs). A header without cells gets none: its column 1 would then
// carry a comment and read as a data row.
void AddDrawingKey(RowCells& row) {
  if (row.Header.empty()) return;
  row.Keys.resize(row.Header.size());
  row.Keys.push_back(DrawingComment(CurrentDrawing()));
}

// The rows of one reference, without the fitting: true when the fitting
// would follow (the reference was not passed over).
bool WriteReferenceRows(const AcDbBlockReference* reference, const TransferSettings& settings, bool first,
                        SheetWriter& writer) {
  AcDbObjPtr<AcDbBlockTableRecord> block;
  if (block.open(reference->blockTableRecord(), AcDb::kForRead) != Acad::eOk) return false;
  const ACHAR* blockName = nullptr;
  if (block->getName(blockName) != Acad::eOk || !blockName) return false;
  std::wstring name = blockName;
  block.release();

  RowCells row(first);
  row.Values.push_back(HandleText(reference));
  if (settings.BlockNames) {
    if (first) row.Header.push_back(Text(kBlockNameHeader));
    row.Values.push_back(name);
  }

  AttInfoArray attributes;
  if (CollectAttInfo(reference, attributes)) {
    if (settings.Sort) SortByTag(attributes);
    RowTexts prompts;
    for (const AttInfo& a : attributes) {
      if (a.IsConstant && !settings.IncludeConstant) continue;
      if (first) {
        row.Header.push_back(a.Tag);
        prompts.push_back(a.Prompt);
      }
      row.Values.push_back(a.Value);
    }
    row.Keys.assign(row.Header.size(), std::wstring());
    AddPropertyColumns(reference, settings, row);

    if (first) {
      AddDrawingKey(row);
      if (settings.WorksheetSettings == 1) {
        if (settings.AddHeader) writer.WriteRow(true, settings, row.Header, row.Keys);
      } else {
        WorkbookPtr book = writer.app().GetActiveWorkbook();
        (void)writer.AddBlockWorksheet(book, name);
        writer.WriteRow(true, settings, row.Header, row.Keys);
      }
      if (settings.ExportAttPrompts) {
        RowTexts cells;
        if (settings.BlockNames) cells.emplace_back();
        cells.insert(cells.end(), prompts.begin(), prompts.end());
        writer.WriteRow(true, settings, cells, RowTexts(cells.size()));
      }
    }
    if (settings.OddLine) ++CurrentRow;
    writer.WriteRow(false, settings, std::move(row.Values));
  }
  return true;
}

// Attached for one call of the forms without a writer.
template <class Write>
void WithOwnWriter(Write write) {
  ExcelAppPtr app;
  if (FAILED(AttachExcel(kExcelProgId, app))) return;
  SheetWriter writer(std::move(app));
  write(writer);
  writer.Flush();
}

}  // namespace

void ExportReference(const AcDbBlockReference* reference, const TransferSettings& settings, bool first,
                     SheetWriter& writer) {
  if (WriteReferenceRows(reference, settings, first, writer) && !first && !settings.NoAutofit)
    writer.AutoFitColumns();
}

void ExportReference(const AcDbBlockReference* reference, const TransferSettings& settings, bool first) {
  WithOwnWriter([&](SheetWriter& writer) { ExportReference(reference, settings, first, writer); });
}

void ExportBlockReferences(const std::wstring& blockName, const TransferSettings& settings) {
  WithOwnWriter([&](SheetWriter& writer) { ExportBlockReferences(blockName, settings, writer); });
}

long ExportBlockReferences(const std::wstring& blockName, const TransferSettings& settings, SheetWriter& writer) {
  AcDbObjectIdArray ids = CollectBlockReferences(blockName);
  bool first = true;
  long written = 0;
  bool fitDue = false;
  for (const AcDbObjectId& id : ids) {
    if (id.isErased()) continue;
    AcDbObjPtr<AcDbBlockReference> reference;
    if (reference.open(id, AcDb::kForRead) != Acad::eOk) continue;
    {
      AcDbObjPtr<AcDbObject> owner;
      if (owner.open(reference->ownerId(), AcDb::kForRead) != Acad::eOk) continue;
    }
    fitDue |= WriteReferenceRows(reference.get(), settings, first, writer) && !first;
    first = false;
    ++written;
  }
  // Fitting after every reference but the first of the name leaves the
  // widths the last of those fits gives, and that one sees every row the
  // name wrote: one fit at the end gives the same widths, in place of one
  // fit per reference over the whole sheet. (Only a column whose one text
  // this name overwrote with an empty one keeps its earlier width; an
  // export that a spreadsheet failure ends keeps the widths it had.)
  if (fitDue && !settings.NoAutofit) writer.AutoFitColumns();
  return written;
}
