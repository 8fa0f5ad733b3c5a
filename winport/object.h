// Objects that know their class at run time: a class record (name, base,
// creating function) per class that declares one, so code can ask "is this
// a view of that kind" and create windows, documents and threads from a
// record handed to it (the view switch creates views by class).
//
//   class CMyView : public CView {
//     DECLARE_DYNCREATE(CMyView)
//   };
//   IMPLEMENT_DYNCREATE(CMyView, CView)      // in one source file
//
//   CObject* o = RUNTIME_CLASS(CMyView)->CreateObject();
//   o->IsKindOf(RUNTIME_CLASS(CView));       // TRUE
//
// A class without its own declaration answers with the record of its
// nearest declared ancestor.
#pragma once

#include "win_types.h"
#include "winport_export.h"

class CObject;

struct WINPORT_API CRuntimeClass {
  const char* m_lpszClassName;
  int m_nObjectSize;
  UINT m_wSchema;
  CObject* (*m_pfnCreateObject)();  // null for classes that cannot be created
  const CRuntimeClass* m_pBaseClass;

  // A new object of the class, or null when the class is not creatable.
  CObject* CreateObject() const;
  BOOL IsDerivedFrom(const CRuntimeClass* base) const;

  // The class record of that name among the classes of every loaded
  // module, or null; code that must not link a class creates it this way.
  static const CRuntimeClass* FromName(const char* className);
};

// Makes a class record known to FromName while its module is loaded.
struct WINPORT_API CRuntimeClassRegistration {
  explicit CRuntimeClassRegistration(const CRuntimeClass* cls);
  ~CRuntimeClassRegistration();
  CRuntimeClassRegistration(const CRuntimeClassRegistration&) = delete;
  CRuntimeClassRegistration& operator=(const CRuntimeClassRegistration&) = delete;
  const CRuntimeClass* cls_;
};

class WINPORT_API CObject {
 public:
  virtual ~CObject() = default;
  virtual CRuntimeClass* GetRuntimeClass() const;
  BOOL IsKindOf(const CRuntimeClass* cls) const;

  static CRuntimeClass classCObject;

 protected:
  CObject() = default;
};

#define RUNTIME_CLASS(cls) (&cls::class##cls)

#define DECLARE_DYNAMIC(cls)                     \
 public:                                         \
  static CRuntimeClass class##cls;               \
  CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(cls) \
  DECLARE_DYNAMIC(cls)         \
  static CObject* CreateObject();

#define IMPLEMENT_RUNTIMECLASS_(cls, base, create)                                        \
  CRuntimeClass cls::class##cls = {#cls, int(sizeof(cls)), 0xFFFF, create, RUNTIME_CLASS(base)}; \
  static const CRuntimeClassRegistration cls##RuntimeRegistration_(RUNTIME_CLASS(cls));  \
  CRuntimeClass* cls::GetRuntimeClass() const { return RUNTIME_CLASS(cls); }

#define IMPLEMENT_DYNAMIC(cls, base) IMPLEMENT_RUNTIMECLASS_(cls, base, nullptr)

#define IMPLEMENT_DYNCREATE(cls, base)              \
  CObject* cls::CreateObject() { return new cls; } \
  IMPLEMENT_RUNTIMECLASS_(cls, base, &cls::CreateObject)

// The object as a cls, or null when it is not one.
#define DYNAMIC_DOWNCAST(cls, object) \
  ((object) && (object)->IsKindOf(RUNTIME_CLASS(cls)) ? static_cast<cls*>(object) : nullptr)
