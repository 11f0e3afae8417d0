#pragma once
// The host application's services as the database sees them: the working
// database (the drawing of the current document; the host sets it each time
// the current document changes) and the layout manager.
#include "cad/dblayout.h"

class AcDbDatabase;

class AcDbHostApplicationServices {
 public:
  virtual ~AcDbHostApplicationServices() = default;
  // Null when no drawing is open.
  virtual AcDbDatabase* workingDatabase() const { return m_working; }
  // Any database or null. A database that is destroyed while working leaves
  // no working database behind.
  virtual void setWorkingDatabase(AcDbDatabase* db) { m_working = db; }
  virtual AcDbLayoutManager* layoutManager() const { return &m_layouts; }

 private:
  AcDbDatabase* m_working = nullptr;
  mutable AcDbLayoutManager m_layouts;
};

// The services in use: a built-in instance unless the host installed its
// own. Never null.
AcDbHostApplicationServices* acdbHostApplicationServices();
// Installs the host's services (null restores the built-in ones). The
// working database carries over to the new services.
void acdbSetHostApplicationServices(AcDbHostApplicationServices* services);
