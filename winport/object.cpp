/*
 * Answers kind questions about objects and finds class records by name. Kind tests follow the base
 * pointers from record to record, while name look-ups scan one shared list. Registrations add
 * their record on construction and remove it on destruction, under the same mutex that the look-up
 * takes.
 */
#include "object.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

struct ClassList {
  std::mutex mu;
  std::vector<const CRuntimeClass*> classes;
};

ClassList& Classes() {
  // Never destroyed: registrations of other modules end after this one's
  // statics.
  static auto* list = new ClassList;
  return *list;
}

}  // namespace

CRuntimeClass CObject::classCObject = {"CObject", int(sizeof(CObject)), 0xFFFF, nullptr, nullptr};

CRuntimeClass* CObject::GetRuntimeClass() const { return &classCObject; }

BOOL CObject::IsKindOf(const CRuntimeClass* cls) const {
  return cls && GetRuntimeClass()->IsDerivedFrom(cls);
}

CObject* CRuntimeClass::CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }

// Compares records by address, not name. A class counts as derived from itself, and a null base
// gives FALSE.
BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
  for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
    if (c == base) return TRUE;
  return FALSE;
}

const CRuntimeClass* CRuntimeClass::FromName(const char* className) {
  if (!className) return nullptr;
  // CObject's record is defined above without a registration, so the list search would miss it.
  if (std::strcmp(className, CObject::classCObject.m_lpszClassName) == 0) return &CObject::classCObject;
  ClassList& list = Classes();
  std::lock_guard lock(list.mu);
  // Among records of equal name the earliest registered wins.
  for (const CRuntimeClass* c : list.classes)
    if (std::strcmp(c->m_lpszClassName, className) == 0) return c;
  return nullptr;
}

CRuntimeClassRegistration::CRuntimeClassRegistration(const CRuntimeClass* cls) : cls_(cls) {
  ClassList& list = Classes();
  std::lock_guard lock(list.mu);
  list.classes.push_back(cls);
}

CRuntimeClassRegistration::~CRuntimeClassRegistration() {
  ClassList& list = Classes();
  std::lock_guard lock(list.mu);
  list.classes.erase(std::remove(list.classes.begin(), list.classes.end(), cls_), list.classes.end());
}
