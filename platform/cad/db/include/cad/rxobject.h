#pragma once
// Run-time classes: every database class names itself (desc() for the class,
// isA() for an object) and answers isKindOf; T::cast(p) gives p as a T* when
// it is one, else null. Classes are static objects made at load; a class
// list is not needed here, so there is none.
#include "cad/adesk.h"

class AcRxObject;

class AcRxClass {
 public:
  constexpr AcRxClass(const ACHAR* name, const AcRxClass* parent, const ACHAR* dxfName)
      : m_name(name), m_parent(parent), m_dxfName(dxfName) {}
  const ACHAR* name() const { return m_name; }
  // The DXF entity or object name ("INSERT"); empty for abstract classes.
  const ACHAR* dxfName() const { return m_dxfName; }
  const AcRxClass* myParent() const { return m_parent; }
  bool isDerivedFrom(const AcRxClass* other) const {
    for (const AcRxClass* c = this; c; c = c->m_parent)
      if (c == other) return true;
    return false;
  }

 private:
  const ACHAR* m_name;
  const AcRxClass* m_parent;
  const ACHAR* m_dxfName;
};

// Declares desc(), isA() and cast() for a class; define with ACRX_DEFINE_MEMBERS.
#define ACRX_DECLARE_MEMBERS(CLASS)                                               \
  static const AcRxClass* desc();                                                 \
  const AcRxClass* isA() const override;                                          \
  static CLASS* cast(AcRxObject* p) {                                             \
    return p && p->isKindOf(CLASS::desc()) ? static_cast<CLASS*>(p) : nullptr;    \
  }                                                                               \
  static const CLASS* cast(const AcRxObject* p) {                                 \
    return p && p->isKindOf(CLASS::desc()) ? static_cast<const CLASS*>(p) : nullptr; \
  }

#define ACRX_DEFINE_MEMBERS(CLASS, PARENT, DXFNAME)                  \
  const AcRxClass* CLASS::desc() {                                   \
    static const AcRxClass cls(L## #CLASS, PARENT::desc(), DXFNAME); \
    return &cls;                                                     \
  }                                                                  \
  const AcRxClass* CLASS::isA() const { return CLASS::desc(); }

class AcRxObject {
 public:
  virtual ~AcRxObject() = default;
  static const AcRxClass* desc();
  virtual const AcRxClass* isA() const;
  bool isKindOf(const AcRxClass* cls) const { return isA()->isDerivedFrom(cls); }
  static AcRxObject* cast(AcRxObject* p) { return p; }
  static const AcRxObject* cast(const AcRxObject* p) { return p; }
};
