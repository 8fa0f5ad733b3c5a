// The library's one export.
#include "quotenet_core.h"

namespace {

// Built when the library is loaded, destroyed when it is unloaded.
quill::qn::CQuotenet& TheQuotenet() {
  static quill::qn::CQuotenet core;
  return core;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void* QuillGetDllObject(int objectId, int version) {
  if (version != kQuotenetVersion) return nullptr;
  return TheQuotenet().QueryObject(objectId);
}
