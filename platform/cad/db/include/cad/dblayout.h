#pragma once
// Layouts: the model tab ("Model") and the paper-space tabs, each tied to its
// block table record. The layout manager names the current layout of a
// database and switches it.
#include <string>
#include <vector>

#include "cad/dbobject.h"

class AcDbLayout : public AcDbObject {
 public:
  ACRX_DECLARE_MEMBERS(AcDbLayout)
  Acad::ErrorStatus getLayoutName(const ACHAR*& name) const;
  const std::wstring& layoutName() const { return m_name; }
  Acad::ErrorStatus setLayoutName(const ACHAR* name);  // null or empty: eInvalidInput
  AcDbObjectId getBlockTableRecordId() const { return m_block; }
  Acad::ErrorStatus setBlockTableRecordId(AcDbObjectId block);
  int getTabOrder() const { return m_tabOrder; }
  Acad::ErrorStatus setTabOrder(int order);
  bool modelType() const;  // the layout of model space

 private:
  std::wstring m_name;
  AcDbObjectId m_block;
  int m_tabOrder = 0;
};

class AcDbDatabase;

// Layouts of a database: its AcDbLayout objects that are not erased. A
// drawing without layout objects (older files) has two implicit layouts,
// "Model" for model space and "Layout1" for the paper-space block.
//
// The current layout is the model tab while TILEMODE is 1; otherwise the
// paper layout chosen with setCurrentLayout, or, when none was chosen, the
// one of the *Paper_Space block. Every call without a database works on the
// working database.
class AcDbLayoutManager {
 public:
  virtual ~AcDbLayoutManager() = default;

  // The current layout's name, or null when there is no database, or when it
  // is the model tab and allowModel is false. The text belongs to the
  // database and stays valid until its layouts change.
  virtual const ACHAR* findActiveLayout(bool allowModel, const AcDbDatabase* db = nullptr);
  // Makes the layout of that name (ignoring case) current: eKeyNotFound,
  // eNoDatabase.
  virtual Acad::ErrorStatus setCurrentLayout(const ACHAR* name, AcDbDatabase* db = nullptr);
  virtual AcDbObjectId getActiveLayoutBTRId(const AcDbDatabase* db = nullptr);
  // The layout object of that name (null for the implicit layouts).
  virtual AcDbObjectId findLayoutNamed(const ACHAR* name, const AcDbDatabase* db = nullptr);
  virtual bool layoutExists(const ACHAR* name, const AcDbDatabase* db = nullptr);
  virtual int countLayouts(const AcDbDatabase* db = nullptr);
  // Names in tab order, "Model" first.
  virtual std::vector<std::wstring> layoutNames(const AcDbDatabase* db = nullptr);
};
