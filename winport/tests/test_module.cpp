// A library for the loading tests, with the one export the tree's
// libraries have.
extern "C" __attribute__((visibility("default"))) int QuillGetDllObject(int objectId, int version) {
  return version == 31 ? objectId + 1 : 0;
}
