// The library's one export.
#include "linklayer.h"

extern "C" __attribute__((visibility("default"))) void* QuillGetDllObject(int objectId, int version) {
  if (version != kLinklayerVersion) return nullptr;
  return quill::link::TheLinklayer().QueryObject(objectId);
}
