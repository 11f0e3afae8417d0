#include "import/worksheet_import.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "base/trace.h"
#include "cmd/cmdsbond.h"
#include "com/safearray.h"
#include "excel/excel_app.h"
#include "excel/sheet_limits.h"
#include "import/cell_values.h"
#include "import/header_row.h"
#include "import/property_cells.h"
#include "report/command_line_report.h"
#include "res/ids.h"
#include "settings/settings_registry.h"

namespace {

// Every row the sheet has, as the export writes every reference of a block
// to one sheet; an empty sheet still ends after the rows without handle.
constexpr LONG kLastRow = kSheetRows;
constexpr int kMaxRowsWithoutHandle = 500;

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

// One data row as its cells were read: attribute texts by tag, and the
// property cells, which are read against the reference when it is applied.
struct RowValues {
  std::wstring handle;
  std::vector<std::wstring> tags, texts;
  PropertyCells properties;

  void StartRow(std::wstring rowHandle) {
    handle = std::move(rowHandle);
    tags.clear();
    texts.clear();
    properties = PropertyCells{};
  }
};

// `value` stays valid until the row is applied.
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
  PropertyCells& p = row.properties;
  switch (header.property) {
    case Property::Layer: {
      std::wstring text;
      if (HRESULT hr = CellToText(value, text); FAILED(hr)) _com_issue_error(hr);
      p.layer = std::move(text);
      break;
    }
    case Property::Rotation: p.rotation = &value; break;
    case Property::X: p.point[0] = &value; ++p.coordinates; break;
    case Property::Y: p.point[1] = &value; ++p.coordinates; break;
    case Property::Z: p.point[2] = &value; ++p.coordinates; break;
    case Property::Scale:
      if (p.scales < 3) p.scale[std::size_t(p.scales++)] = &value;
      break;
    case Property::None: break;
  }
}

// Answers whether the row's handle names a reference of the drawing, and
// counts the row's refused property cells into `refused`.
bool ApplyRow(RowValues& row, const TransferSettings& settings, WorksheetReading reading, long& refused) {
  ReferenceChanges changes;
  changes.tags = std::move(row.tags);
  changes.texts = std::move(row.texts);
  if (!settings.Import.IgnoreProps)
    refused += AddPropertyChanges(row.handle.c_str(), row.properties, settings.JTSK, changes);
  if (reading == WorksheetReading::Batched) return ApplyReferenceChanges(row.handle.c_str(), changes);
  return ApplyEachReferenceChange(row.handle.c_str(), changes);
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

}  // namespace

void ImportWorksheet(WorksheetPtr sheet, const TransferSettings& settings, WorksheetReading reading,
                     ImportTally* tally) {
  const ImportParameters& parameters = settings.Import;
  std::vector<std::wstring> unread;  // the cells too long to read, when nobody counts
  if (parameters.StartRow > kLastRow) return;
  const PropertyKeys keys;
  RangePtr cells = sheet.GetCells();
  LONG headerRow = 1;
  std::optional<std::vector<HeaderColumn>> header;
  int rowsWithoutHandle = 0;
  bool belongs = true, told = false;
  DrawingIdentity recorded;
  RowValues row;
  RowReader reader(sheet, cells, reading, tally ? tally->too_long : unread);
  StepTimes times;
  long dataRows = 0, refused = 0;

  for (LONG r = parameters.StartRow; r <= kLastRow; ++r) {
    RangePtr first = cells.GetItem(r, 1);
    CommentPtr comment = first.GetComment();
    if (!comment) {
      if (IsHeaderRow(cells, r, DisplayedText(first), keys)) {
        headerRow = r;
        header.reset();
      }
      if (++rowsWithoutHandle > kMaxRowsWithoutHandle) break;
      continue;
    }
    // Only rows without handle that follow each other end the sheet: the
    // gaps between sections, or OddLine's empty rows, never add up.
    rowsWithoutHandle = 0;
    row.StartRow(TextOf(comment.Text()));
    times.Mark(StepTimes::kHandle);
    // The header row is read only; reading it once per header row found
    // gives what reading it for every data row gives.
    if (!header || reading == WorksheetReading::CellByCell) {
      header = ReadHeader(cells, headerRow, parameters.StartCol, keys);
      belongs = RowsBelongHere(*header, &recorded);
    }
    if (!belongs) {
      // Told once a worksheet; the section's rows are left out.
      if (!told) TellRowsOfAnotherDrawing(recorded, ids::strings::kProblem);
      told = true;
      continue;
    }
    times.Mark(StepTimes::kHeader);
    const std::vector<const VARIANT*>& values = reader.Read(r, parameters.StartCol, header->size());
    times.Mark(StepTimes::kBlocks);
    for (std::size_t i = 0; i < header->size(); ++i) TakeCell((*header)[i], *values[i], row);
    times.Mark(StepTimes::kValues);
    const bool matched = ApplyRow(row, settings, reading, refused);
    times.Mark(StepTimes::kApply);
    if (tally) {
      ++tally->rows;
      if (!matched) ++tally->unmatched;
    }
    ++dataRows;
  }
  times.Report(dataRows);
  if (tally) tally->refused += refused;
}

bool ImportFromExcel() { return ImportFromExcelReading(WorksheetReading::Batched); }

bool ImportFromExcelReading(WorksheetReading reading) {
  TransferSettings settings;
  LoadTransferSettings(settings);
  const ImportParameters& parameters = settings.Import;

  ExcelAppPtr app;
  if (FAILED(AttachExcel(kExcelProgId, app))) {
    ReportNoSpreadsheet(L"nothing is imported");
    return false;
  }
  ImportTally tally;
  if (parameters.ImportSettings == 1) {
    WorksheetsPtr sheets = app.GetActiveWorkbook().GetWorksheets();
    const LONG count = sheets.GetCount();
    for (LONG i = 1; i <= count; ++i) ImportWorksheet(sheets.GetItem(i), settings, reading, &tally);
  } else {
    ImportWorksheet(app.GetActiveSheet(), settings, reading, &tally);
  }
  ReportImport(tally);
  return false;
}
