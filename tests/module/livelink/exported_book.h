#pragma once
// What the live link's in-process tests share: references of a block with
// two attributes, a workbook in the layout the export writes for them, and
// the attribute texts of a reference found by handle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cad/dbmain.h"
#include "cmd/cmdsbond.h"
#include "excel/excel_app.h"

namespace livelinktest {

// Block "TAGS" and `count` references of it in the model space of `db`, each
// with attributes A and B holding "old"; their handles.
inline std::vector<std::wstring> AddTaggedReferences(AcDbDatabase& db, int count) {
  AcDbObjectId block;
  AcDbBlockTable* table = nullptr;
  EXPECT_EQ(db.getBlockTable(table, AcDb::kForWrite), Acad::eOk);
  if (!table) return {};
  auto* rec = new AcDbBlockTableRecord;
  EXPECT_EQ(rec->setName(L"TAGS"), Acad::eOk);
  EXPECT_EQ(table->add(block, rec), Acad::eOk);
  EXPECT_EQ(rec->close(), Acad::eOk);
  EXPECT_EQ(table->close(), Acad::eOk);
  std::vector<std::wstring> handles;
  for (int i = 0; i < count; ++i) {
    auto* ref = new AcDbBlockReference(AcGePoint3d(10.0 * i, 0, 0), block);
    AcDbBlockTableRecord* space = nullptr;
    EXPECT_EQ(acdbOpenObject(space, db.modelSpaceId(), AcDb::kForWrite), Acad::eOk);
    if (!space) return handles;
    AcDbObjectId id;
    EXPECT_EQ(space->appendAcDbEntity(id, ref), Acad::eOk);
    for (const wchar_t* tag : {L"A", L"B"}) {
      auto* att = new AcDbAttribute;
      EXPECT_EQ(att->setTag(tag), Acad::eOk);
      EXPECT_EQ(att->setTextString(L"old"), Acad::eOk);
      EXPECT_EQ(ref->appendAttribute(att), Acad::eOk);
      EXPECT_EQ(att->close(), Acad::eOk);
    }
    EXPECT_EQ(ref->close(), Acad::eOk);
    EXPECT_EQ(space->close(), Acad::eOk);
    handles.push_back(id.handle().text());
  }
  return handles;
}

// A new workbook whose active sheet, named `sheetName`, holds the header
// "Block name", A, B and the X column (a key comment on its header), then one
// row of block "TAGS" per handle, from row 2, the handle as the comment of
// column 1.
inline WorkbookPtr AddExportedBook(ExcelAppPtr& app, const wchar_t* sheetName,
                                   const std::vector<std::wstring>& handles) {
  WorkbookPtr book = app.GetWorkbooks().Add();
  WorksheetPtr sheet = book.GetActiveSheet();
  sheet.PutName(sheetName);
  RangePtr cells = sheet.GetCells();
  const wchar_t* header[] = {L"Block name", L"A", L"B", L"X"};
  for (LONG c = 1; c <= 4; ++c) cells.GetItem(1, c).PutValue(_variant_t(header[c - 1]));
  (void)cells.GetItem(1, 4).AddComment(_variant_t(L"X"));
  LONG row = 2;
  for (const std::wstring& handle : handles) {
    cells.GetItem(row, 1).PutValue(_variant_t(L"TAGS"));
    (void)cells.GetItem(row, 1).AddComment(_variant_t(handle.c_str()));
    ++row;
  }
  return book;
}

// The text of attribute `tag` of the reference with `handle`; "?" when
// there is none.
inline std::wstring AttributeText(const std::wstring& handle, const wchar_t* tag) {
  AcDbEntity* e = nullptr;
  EXPECT_TRUE(OpenEntityByHandle(handle.c_str(), AcDb::kForRead, e));
  if (!e) return L"?";
  std::wstring text = L"?";
  auto* ref = AcDbBlockReference::cast(e);
  for (AcDbObjectId id : ref->attributeIds()) {
    AcDbAttribute* att = nullptr;
    EXPECT_EQ(ref->openAttribute(att, id, AcDb::kForRead), Acad::eOk);
    if (!att) continue;
    if (std::wstring(att->tagConst()) == tag) text = att->textStringConst();
    EXPECT_EQ(att->close(), Acad::eOk);
  }
  EXPECT_EQ(e->close(), Acad::eOk);
  return text;
}

}  // namespace livelinktest
