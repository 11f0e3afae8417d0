#include "import/worksheet_import.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "app/host/host_api.h"
#include "app/res_string.h"
#include "base/trace.h"
#include "cmd/cmdsbond.h"
#include "excel/excel_app.h"
#include "com/safearray.h"
#include "import/cell_values.h"
#include "settings/settings_registry.h"

namespace {

constexpr LONG kLastRow = 65535;
constexpr LONG kLastColumn = 255;
constexpr int kMaxRowsWithoutHandle = 500;
constexpr double kPi = 3.141592653589793;
// The header row's first cell; the export writes it as the block-name header.
constexpr const wchar_t* kBlockName = L"Block name";

// The text of a BSTR result; a null text is "".
std::wstring TextOf(const _bstr_t& text) {
  const wchar_t* chars = text;
  return chars ? std::wstring(chars) : std::wstring();
}

// The displayed text of a cell (Range.Text), "" when it is none.
std::wstring DisplayedText(RangePtr& cell) {
  _variant_t text = cell.GetText();
  if (text.vt != VT_BSTR || !text.bstrVal) return {};
  return std::wstring(text.bstrVal, SysStringLen(text.bstrVal));
}

enum class Property { None, Layer, Rotation, X, Y, Z, Scale };

// The keys the export puts on the header cells of property columns, in the
// order they are compared.
struct PropertyKeys {
  struct Key {
    std::wstring text;
    Property property;
  };
  std::vector<Key> keys;

  PropertyKeys() {
    const std::pair<UINT, Property> table[] = {
        {28, Property::Layer}, {20, Property::Rotation}, {14, Property::X},     {16, Property::Y},
        {18, Property::Z},     {22, Property::Scale},    {24, Property::Scale}, {26, Property::Scale},
    };
    for (auto [id, property] : table) keys.push_back({theResString.LoadResourceString(id), property});
  }
  Property Of(const std::wstring& comment) const {
    for (const Key& key : keys)
      if (key.text == comment) return key.property;
    return Property::None;
  }
};

// One header cell as a data row needs it.
struct HeaderColumn {
  std::wstring text;
  bool hasComment = false;
  Property property = Property::None;
};

// The header cells a data row reads, from StartCol up to (not including) the
// second one with an empty text.
std::vector<HeaderColumn> ReadHeader(RangePtr& cells, LONG headerRow, LONG startCol, const PropertyKeys& keys) {
  std::vector<HeaderColumn> columns;
  int empty = 0;
  for (LONG c = startCol; c <= kLastColumn; ++c) {
    RangePtr cell = cells.GetItem(headerRow, c);
    HeaderColumn column;
    CommentPtr comment = cell.GetComment();
    column.text = DisplayedText(cell);
    if (column.text.empty() && ++empty == 2) break;
    if (comment) {
      column.hasComment = true;
      column.property = keys.Of(TextOf(comment.Text()));
    }
    columns.push_back(std::move(column));
  }
  return columns;
}

// "A", ..., "Z", "AA", ... for a column number from 1.
std::wstring ColumnLetters(LONG column) {
  std::wstring letters;
  for (; column > 0; column = (column - 1) / 26) letters.insert(letters.begin(), wchar_t(L'A' + (column - 1) % 26));
  return letters;
}

// The values of data rows, read from the spreadsheet a block of rows at a
// time: one range value for many rows costs one call where cell by cell
// costs one per cell. The worksheet is only read, so a row read ahead holds
// what reading it later would give.
//
// A value too large to come back in one call (a text over the call's size
// limit) fails the call with E_OUTOFMEMORY: a block holding one is read
// cell by cell instead, and a cell that cannot be read on its own is left
// out of its row (as an error value is) and noted in
// `tooLong`, so that the rest of the import goes on.
class RowReader {
 public:
  RowReader(WorksheetPtr& sheet, RangePtr& cells, WorksheetReading reading, std::vector<std::wstring>& tooLong)
      : m_sheet(sheet), m_cells(cells), m_reading(reading), m_tooLong(tooLong) {}

  // The values of `count` cells of row `row` from column `first`; they stay
  // valid until the next call.
  const std::vector<const VARIANT*>& Read(LONG row, LONG first, std::size_t count) {
    m_values.clear();
    m_owned.clear();
    if (count == 0) return m_values;
    if (m_reading == WorksheetReading::CellByCell || first < 1 || (row >= m_slowFrom && row < m_slowTo)) {
      // Column numbers the spreadsheet refuses fail here as they would cell
      // by cell.
      for (std::size_t i = 0; i < count; ++i) m_owned.push_back(CellValue(row, first + LONG(i)));
      for (const _variant_t& value : m_owned) m_values.push_back(&value);
      return m_values;
    }
    if (row < m_firstRow || row >= m_firstRow + m_rows || first != m_first || count != m_count) {
      try {
        Load(row, first, count);
      } catch (const _com_error& e) {
        if (e.Error() != E_OUTOFMEMORY) throw;
        m_slowFrom = row;
        m_slowTo = row + kBlockRows;
        return Read(row, first, count);
      }
    }
    if (!(m_block.vt & VT_ARRAY)) {
      m_values.push_back(&m_block);
      return m_values;
    }
    for (std::size_t i = 0; i < count; ++i) {
      LONG index[2] = {m_rowLow + (row - m_firstRow), m_colLow + LONG(i)};
      void* cell = nullptr;
      if (HRESULT hr = SafeArrayPtrOfIndex(m_block.parray, index, &cell); FAILED(hr)) _com_issue_error(hr);
      m_values.push_back(static_cast<const VARIANT*>(cell));
    }
    return m_values;
  }

 private:
  static constexpr LONG kBlockRows = 256;

  _variant_t CellValue(LONG row, LONG column) {
    try {
      return m_cells.GetItem(row, column).GetValue();
    } catch (const _com_error& e) {
      if (e.Error() != E_OUTOFMEMORY) throw;
      m_tooLong.push_back(TextOf(m_sheet.GetName()) + L"!" + ColumnLetters(column) + std::to_wstring(row));
      return _variant_t(E_OUTOFMEMORY, VT_ERROR);  // left out, as an error value is
    }
  }

  void Load(LONG row, LONG first, std::size_t count) {
    m_rows = std::min(kBlockRows, kLastRow - row + 1);
    const LONG last = first + LONG(count) - 1;
    const std::wstring address = ColumnLetters(first) + std::to_wstring(row) + L":" + ColumnLetters(last) +
                                 std::to_wstring(row + m_rows - 1);
    m_block = m_sheet.GetRange(_variant_t(address.c_str())).GetValue();
    m_firstRow = row;
    m_first = first;
    m_count = count;
    if (m_block.vt & VT_ARRAY) {
      (void)SafeArrayGetLBound(m_block.parray, 1, &m_rowLow);
      (void)SafeArrayGetLBound(m_block.parray, 2, &m_colLow);
    }
  }

  WorksheetPtr& m_sheet;
  RangePtr& m_cells;
  WorksheetReading m_reading;
  std::vector<std::wstring>& m_tooLong;
  LONG m_slowFrom = 0, m_slowTo = 0;  // the rows of a block that had to be read cell by cell
  _variant_t m_block;
  std::vector<_variant_t> m_owned;  // values read cell by cell
  std::vector<const VARIANT*> m_values;
  LONG m_firstRow = 0, m_rows = 0, m_first = 0, m_rowLow = 0, m_colLow = 0;
  std::size_t m_count = 0;
};

// What the import keeps while it goes down one worksheet. The point and the
// scale carry over from row to row; the rest belongs to one data row.
struct RowValues {
  std::wstring handle;
  std::vector<std::wstring> tags, texts;
  AcGePoint3d point{0, 0, 0};
  int coordinates = 0;
  std::array<double, 3> scale{1, 1, 1};
  int scales = 0;
  std::optional<double> rotation;  // radians; only when this row's cell gave a value
  std::optional<std::wstring> layer;

  void StartRow(std::wstring rowHandle) {
    handle = std::move(rowHandle);
    tags.clear();
    texts.clear();
    coordinates = 0;
    scales = 0;
    rotation.reset();
    layer.reset();
  }
};

void TakeCell(const HeaderColumn& header, const VARIANT& value, RowValues& row) {
  if (!header.hasComment) {
    std::wstring text;
    // A value with no text (an error value) is left out of this row.
    if (SUCCEEDED(CellToText(value, text)) && !header.text.empty()) {
      row.tags.push_back(header.text);
      row.texts.push_back(std::move(text));
    }
    return;
  }
  switch (header.property) {
    case Property::Layer: {
      std::wstring text;
      if (HRESULT hr = CellToText(value, text); FAILED(hr)) _com_issue_error(hr);
      row.layer = std::move(text);
      break;
    }
    case Property::Rotation: {
      // A rotation is taken only from this row's own cell: a cell with no
      // usable value applies no rotation rather than an earlier row's. An
      // angle text the host read is radians already.
      double angle = 0.0;
      switch (CellToDouble(value, angle, CellQuantity::Angle)) {
        case CellReading::Number: row.rotation = angle * kPi / 180; break;
        case CellReading::Radians: row.rotation = angle; break;
        case CellReading::None: break;
      }
      break;
    }
    case Property::X: (void)CellToDouble(value, row.point.x, CellQuantity::Distance); ++row.coordinates; break;
    case Property::Y: (void)CellToDouble(value, row.point.y, CellQuantity::Distance); ++row.coordinates; break;
    case Property::Z: (void)CellToDouble(value, row.point.z, CellQuantity::Distance); ++row.coordinates; break;
    case Property::Scale:
      if (row.scales < 3) {
        (void)CellToDouble(value, row.scale[std::size_t(row.scales)], CellQuantity::Distance);
        ++row.scales;
      }
      break;
    case Property::None: break;
  }
}

void ApplyRow(RowValues& row, const ImportParameters& parameters, WorksheetReading reading) {
  ReferenceChanges changes;
  changes.tags = std::move(row.tags);
  changes.texts = std::move(row.texts);
  if (!parameters.IgnoreProps) {
    if (row.coordinates == 3) changes.position = row.point;
    if (row.scales == 3) changes.scale = AcGeScale3d(row.scale[0], row.scale[1], row.scale[2]);
    changes.layer = std::move(row.layer);
    changes.rotation = row.rotation;
  }
  if (reading == WorksheetReading::Batched)
    ApplyReferenceChanges(row.handle.c_str(), changes);
  else
    ApplyEachReferenceChange(row.handle.c_str(), changes);
}

// Where the time of one worksheet went, for SHEETBOND_TRACE=import.
class StepTimes {
 public:
  using Clock = std::chrono::steady_clock;
  enum Step { kHandle, kHeader, kBlocks, kValues, kApply, kCount };
  StepTimes() : m_on(sb::TraceEnabled("import")), m_last(m_on ? Clock::now() : Clock::time_point()) {}
  // The time since the last mark goes to `step`.
  void Mark(Step step) {
    if (!m_on) return;
    const Clock::time_point now = Clock::now();
    m_spent[step] += now - m_last;
    m_last = now;
  }
  void Report(long rows) const {
    auto ms = [this](Step s) { return std::chrono::duration<double, std::milli>(m_spent[s]).count(); };
    SB_TRACE("import",
             "%ld data rows: handle comments %.0f ms, header %.0f ms, row value blocks %.0f ms, cells %.0f ms, "
             "drawing %.0f ms",
             rows, ms(kHandle), ms(kHeader), ms(kBlocks), ms(kValues), ms(kApply));
  }

 private:
  bool m_on;
  Clock::time_point m_last;
  std::array<Clock::duration, kCount> m_spent{};
};

// One box at the end for the cells left out, naming them (the first few of
// many): the import went on without them.
void ReportCellsTooLong(const std::vector<std::wstring>& cells) {
  constexpr std::size_t kNamed = 10;
  std::wstring list;
  for (std::size_t i = 0; i < cells.size() && i < kNamed; ++i) list += (i ? L", " : L"") + cells[i];
  if (cells.size() > kNamed) list += L" and " + std::to_wstring(cells.size() - kNamed) + L" more";
  const std::wstring text = theResString.LoadResourceString(55) + L" " + list;
  const std::wstring caption = theResString.LoadResourceString(5);
  (void)MessageBoxW(adsw_acadMainWnd(), text.c_str(), caption.c_str(), MB_ICONWARNING);
}

}  // namespace

void ImportWorksheet(WorksheetPtr sheet, const ImportParameters& parameters, WorksheetReading reading,
                     std::vector<std::wstring>* tooLong) {
  std::vector<std::wstring> unread;
  if (parameters.StartRow > kLastRow) return;
  const PropertyKeys keys;
  RangePtr cells = sheet.GetCells();
  LONG headerRow = 1;
  std::optional<std::vector<HeaderColumn>> header;
  int rowsWithoutHandle = 0;
  RowValues row;
  RowReader reader(sheet, cells, reading, tooLong ? *tooLong : unread);
  StepTimes times;
  long dataRows = 0;

  for (LONG r = parameters.StartRow; r <= kLastRow; ++r) {
    RangePtr first = cells.GetItem(r, 1);
    CommentPtr comment = first.GetComment();
    if (!comment) {
      if (DisplayedText(first) == kBlockName) {
        headerRow = r;
        header.reset();
      }
      if (++rowsWithoutHandle > kMaxRowsWithoutHandle) break;
      continue;
    }
    row.StartRow(TextOf(comment.Text()));
    times.Mark(StepTimes::kHandle);
    // The header row is read only; reading it once per header row found
    // gives what reading it for every data row gives.
    if (!header || reading == WorksheetReading::CellByCell)
      header = ReadHeader(cells, headerRow, parameters.StartCol, keys);
    times.Mark(StepTimes::kHeader);
    const std::vector<const VARIANT*>& values = reader.Read(r, parameters.StartCol, header->size());
    times.Mark(StepTimes::kBlocks);
    for (std::size_t i = 0; i < header->size(); ++i) TakeCell((*header)[i], *values[i], row);
    times.Mark(StepTimes::kValues);
    ApplyRow(row, parameters, reading);
    times.Mark(StepTimes::kApply);
    ++dataRows;
  }
  times.Report(dataRows);
}

bool ImportFromExcel() { return ImportFromExcelReading(WorksheetReading::Batched); }

bool ImportFromExcelReading(WorksheetReading reading) {
  TransferSettings settings;
  LoadTransferSettings(settings);
  const ImportParameters& parameters = settings.Import;

  ExcelAppPtr app;
  if (FAILED(AttachExcel(kExcelProgId, app))) return false;
  std::vector<std::wstring> tooLong;
  if (parameters.ImportSettings == 1) {
    WorksheetsPtr sheets = app.GetActiveWorkbook().GetWorksheets();
    const LONG count = sheets.GetCount();
    for (LONG i = 1; i <= count; ++i) ImportWorksheet(sheets.GetItem(i), parameters, reading, &tooLong);
  } else {
    ImportWorksheet(app.GetActiveSheet(), parameters, reading, &tooLong);
  }
  if (!tooLong.empty()) ReportCellsTooLong(tooLong);
  return false;
}
