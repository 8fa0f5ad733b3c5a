// The library's one export.
#include "linklayer.h"

extern "C" __attribute__((visibility("default"))) void* QuillGetDllObject(int objectId, int version) {
  if (version != kLinklayerVersion) return nullptr;
  return quill::link::TheLinklayer().QueryObject(objectId);
}

namespace {

// The root object, and with it the window messages "Sign Server Notify" and
// "Sign Server Message", exist from the moment the library is loaded.
const bool g_loaded = (quill::link::TheLinklayer(), true);

}  // namespace
