/*
 * Writes and reads the workbook part, which lists a workbook's sheets. Writing numbers the sheets
 * by position, and that number makes both the sheet id and the relationship id. Reading walks the
 * XML once into a WorkbookInfo. The active tab is settled only after the walk, when the number of
 * sheets is known, and a fault met in the walk is returned ahead of the check for an empty list.
 */
#include <charconv>

#include "base/text.h"
#include "package.h"
#include "xstring.h"

namespace sb::sheet::xlsx {

void WriteWorkbookPart(XmlWriter& xml, const Workbook& book) {
  xml.Start("workbook");
  xml.Attr("xmlns", kMainNs);
  xml.Attr("xmlns:r", kRelNs);
  if (book.date1904()) {
    xml.Start("workbookPr");
    xml.Attr("date1904", "1");
    xml.End();
  }
  xml.Start("bookViews");
  xml.Start("workbookView");
  long active = book.IndexOf(book.ActiveSheet());
  xml.Attr("activeTab", static_cast<std::int64_t>(active < 0 ? 0 : active));
  xml.End();
  xml.End();
  xml.Start("sheets");
  for (std::size_t i = 0; i < book.SheetCount(); ++i) {
    xml.Start("sheet");
    xml.Attr("name", std::wstring_view(book.Sheet(i)->name()));
    xml.Attr("sheetId", static_cast<std::int64_t>(i + 1));
    // The workbook's relationships must give each sheet this same id: the first is rId1, the
    // second rId2.
    xml.Attr("r:id", std::string_view("rId" + std::to_string(i + 1)));
    xml.End();
  }
  xml.End();
  // Formulas this spreadsheet could not calculate are calculated by the next
  // application to open the file.
  for (std::size_t i = 0; i < book.SheetCount(); ++i)
    if (!book.Sheet(i)->formulas().empty()) {
      xml.Start("calcPr");
      xml.Attr("fullCalcOnLoad", "1");
      xml.End();
      break;
    }
  xml.End();
}

Result<WorkbookInfo> ReadWorkbookPart(ZipReader& zip, const std::string& part, ReadBudget& budget) {
  if (auto s = zip.OpenPart(part); !s) return s;
  XmlReader xml(zip, part);
  WorkbookInfo info;
  std::size_t active_tab = 0;
  while (xml.Next()) {
    if (xml.IsStart("workbookPr")) {
      std::string flag = xml.Attr("date1904").value_or("0");
      info.date1904 = flag == "1" || flag == "true";
    } else if (xml.IsStart("workbookView")) {
      std::string tab = xml.Attr("activeTab").value_or("0");
      // Text that does not parse, such as "-1" for this unsigned number, leaves active_tab as it
      // was.
      std::from_chars(tab.data(), tab.data() + tab.size(), active_tab);
    } else if (xml.IsStart("sheet")) {
      if (info.sheets.size() >= budget.limits.max_sheets) {
        xml.Fail(L"the workbook has more than " + std::to_wstring(budget.limits.max_sheets) + L" sheets");
        break;
      }
      SheetEntry entry;
      entry.name = DecodeXString(xml.Attr("name").value_or(""));
      // The attribute's namespace differs between transitional and strict Open XML files, so both
      // are tried.
      entry.rel_id = xml.AttrNs("id", kRelNs).value_or(xml.AttrNs("id", kStrictRelNs).value_or(""));
      if (entry.rel_id.empty()) {
        xml.Fail(L"the sheet \"" + entry.name + L"\" has no relationship id " + xml.Where());
        break;
      }
      info.sheets.push_back(std::move(entry));
    }
  }
  if (auto s = xml.status(); !s) return s;
  if (info.sheets.empty())
    return Result<WorkbookInfo>::Error(L"the workbook part " + FromUtf8(part) + L" lists no sheets");
  info.active = active_tab < info.sheets.size() ? active_tab : 0;
  return info;
}

}  // namespace sb::sheet::xlsx
