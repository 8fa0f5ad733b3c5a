// Class records known by name: a creatable class is made from its name by
// code that does not link it, and a module's classes go with the module.
#include <gtest/gtest.h>

#include <cstring>

#include "object.h"

namespace {

class CNamedThing : public CObject {
  DECLARE_DYNCREATE(CNamedThing)

 public:
  int value = 42;
};
IMPLEMENT_DYNCREATE(CNamedThing, CObject)

class CUncreatable : public CObject {
  DECLARE_DYNAMIC(CUncreatable)
};
IMPLEMENT_DYNAMIC(CUncreatable, CObject)

TEST(RuntimeClasses, AClassIsFoundByItsNameAndMadeFromIt) {
  const CRuntimeClass* cls = CRuntimeClass::FromName("CNamedThing");
  ASSERT_EQ(cls, RUNTIME_CLASS(CNamedThing));
  CObject* made = cls->CreateObject();
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CNamedThing)));
  EXPECT_EQ(static_cast<CNamedThing*>(made)->value, 42);
  delete made;
  EXPECT_EQ(CRuntimeClass::FromName("CObject"), &CObject::classCObject);
  EXPECT_EQ(CRuntimeClass::FromName("CUncreatable")->CreateObject(), nullptr);
  EXPECT_EQ(CRuntimeClass::FromName("CNoSuchClass"), nullptr);
  EXPECT_EQ(CRuntimeClass::FromName(nullptr), nullptr);
}

TEST(RuntimeClasses, ARegistrationEndsWithItsModule) {
  static CRuntimeClass passing = {"CPassingClass", 1, 0xFFFF, nullptr, nullptr};
  {
    CRuntimeClassRegistration registration(&passing);
    EXPECT_EQ(CRuntimeClass::FromName("CPassingClass"), &passing);
  }
  EXPECT_EQ(CRuntimeClass::FromName("CPassingClass"), nullptr);
}

}  // namespace
