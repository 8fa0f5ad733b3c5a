#include "product_identity.h"

CProductIdentity::CProductIdentity()
    : toolName_("升级工具"),
      toolId_(15),
      mutexName_("AFX_UPDATE_H__DC8403E7_E9F4_4F6F_9FAF_0BC7E2697365__INCLUDED__QUILL_UPDATE"),
      mainProgramFile_("termmain"),
      displayBrand_("MeriKorvane") {
  // The updater's own short brand, in place of the family's.
  shortBrand_ = "Korvane";
}
