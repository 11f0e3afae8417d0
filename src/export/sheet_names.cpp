/*
 * Compares sheet names by folded characters and keeps a workbook's names in a list filled on first
 * use, which the lookups and changes then work on without asking the spreadsheet again.
 */
#include "export/sheet_names.h"

#include <unicode/uchar.h>

#include <algorithm>

bool SameSheetName(std::wstring_view a, std::wstring_view b) {
  // Simple folding maps one character to one, so names of unequal length cannot match: "ß" never
  // equals "ss".
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (u_foldCase(static_cast<UChar32>(a[i]), U_FOLD_CASE_DEFAULT) !=
        u_foldCase(static_cast<UChar32>(b[i]), U_FOLD_CASE_DEFAULT))
      return false;
  return true;
}

void SheetNames::Read() {
  m_read = true;
  WorksheetsPtr sheets = m_workbook.GetWorksheets();
  const LONG count = sheets.GetCount();
  // The spreadsheet's collections count from 1, so the last index is `count` itself.
  for (LONG index = 1; index <= count; ++index) {
    WorksheetPtr sheet = sheets.GetItem(index);
    if (!sheet) continue;
    const _bstr_t name = sheet.GetName();
    const wchar_t* text = name;
    m_names.emplace_back(text ? text : L"");
  }
}

bool SheetNames::Taken(std::wstring_view name) {
  if (!m_read) Read();
  return std::any_of(m_names.begin(), m_names.end(), [&](const std::wstring& n) { return SameSheetName(n, name); });
}

void SheetNames::Add(std::wstring name) {
  if (!m_read) Read();
  m_names.push_back(std::move(name));
}

void SheetNames::Rename(std::wstring_view from, std::wstring to) {
  if (!m_read) Read();
  // Matched exactly, unlike in Taken; when `from` is not listed, the new name is appended.
  auto it = std::find(m_names.begin(), m_names.end(), from);
  if (it != m_names.end())
    *it = std::move(to);
  else
    m_names.push_back(std::move(to));
}
