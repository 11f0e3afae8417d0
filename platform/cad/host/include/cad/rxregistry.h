#pragma once
// The host's system registry: a dictionary of named service objects.
// Entries of this host:
//   "DynamicLinker"             an AcRxDynamicLinker (module loading)
//   "ACAD_REGISTERED_COMMANDS"  the AcEdCommandStack (see cad/accmd.h)
// A module looks an entry up and casts it:
//   auto* linker = AcRxDynamicLinker::cast(acrxSysRegistry()->at(L"DynamicLinker"));
#include "cad/adsdefs.h"
#include "cad/rxobject.h"

// The registry's service objects are AcRxObjects of the database layer;
// their cast is a checked downcast (null for another type).

class AcRxDictionary : public AcRxObject {
 public:
  // The object stored under the name (case-sensitive, as the host's keys
  // are), or null. The dictionary keeps ownership.
  virtual AcRxObject* at(const ACHAR* key) const = 0;
  // Stores obj under key (the dictionary does not take ownership) and answers
  // the object it replaces, or null.
  virtual AcRxObject* atPut(const ACHAR* key, AcRxObject* obj) = 0;
  // Removes the entry and answers its object, or null.
  virtual AcRxObject* remove(const ACHAR* key) = 0;
  virtual bool has(const ACHAR* key) const = 0;
};

AcRxDictionary* acrxSysRegistry();

class AcRxDynamicLinker : public AcRxObject {
 public:
  static AcRxDynamicLinker* cast(AcRxObject* obj) { return dynamic_cast<AcRxDynamicLinker*>(obj); }
  // Declares that the application works with several open drawings. Answers
  // false for an id that is no loaded module.
  virtual bool registerAppMDIAware(void* appId) const = 0;
  // Declares that the application works with one drawing only: the host then
  // refuses to open a second drawing while it is loaded.
  virtual bool registerAppNotMDIAware(void* appId) const = 0;
  // Loads a module as APPLOAD does; printErrors puts failures on the command
  // line. Answers true when the module is loaded afterwards.
  virtual bool loadModule(const ACHAR* fileName, bool printErrors, bool asCmd = false) = 0;
  // Unloads as ARX Unload does; false when the module is not loaded or locked.
  virtual bool unloadModule(const ACHAR* fileName, bool asCmd = false) = 0;
};
