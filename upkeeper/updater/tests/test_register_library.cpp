// A library that registers itself: its DllRegisterServer writes its name to
// the file the test names in UPKEEPER_REGISTER_MARKER.
#include <cstdio>
#include <cstdlib>

extern "C" __attribute__((visibility("default"))) long DllRegisterServer() {
  const char* path = std::getenv("UPKEEPER_REGISTER_MARKER");
  if (!path) return 1;
  if (FILE* f = std::fopen(path, "w")) {
    std::fputs("DllRegisterServer", f);
    std::fclose(f);
  }
  return 0;
}
