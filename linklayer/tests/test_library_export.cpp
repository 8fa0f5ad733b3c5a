// The library as the terminal loads it: by name from Dlls/, through its one
// export.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include "linklayer_api.h"

namespace {

QuillGetDllObjectFn LoadExport() {
  // Loaded once per process and never closed, so the objects it returned stay valid across tests.
  // RTLD_NOW makes unresolved symbols fail here, not at a later call.
  static void* module = dlopen(QUILL_BIN_DIR "/Dlls/liblinklayer.so", RTLD_NOW | RTLD_LOCAL);
  if (!module) return nullptr;
  return reinterpret_cast<QuillGetDllObjectFn>(dlsym(module, "QuillGetDllObject"));
}

}  // namespace

TEST(LibraryExport, AnswersOnlyVersion31AndItsObjectIds) {
  QuillGetDllObjectFn get = LoadExport();
  ASSERT_NE(get, nullptr) << dlerror();
  EXPECT_EQ(get(100, 30), nullptr);
  void* root = get(100, 31);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(get(0, 31), root);
  EXPECT_EQ(get(101, 31), nullptr);
  auto* layer = static_cast<ILinklayer*>(root);
  EXPECT_EQ(layer->GetPersonId(), 0u);
  EXPECT_EQ(layer->GetServerTimeOffset(), 0.0);
  ILinkConnection* c = layer->GetConnection(0, "10001");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(layer->GetConnection(0, "10001"), c);
  EXPECT_NE(layer->GetConnection(1, "10001"), c);
}

TEST(LibraryExport, ExportsNothingElse) {
  ASSERT_NE(LoadExport(), nullptr);
  // RTLD_NOLOAD yields a handle only for a library already in memory, which is why LoadExport
  // comes first. The dlclose below drops just this extra reference.
  void* module = dlopen(QUILL_BIN_DIR "/Dlls/liblinklayer.so", RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(module, nullptr);
  // The mangled name of quill::link::TheLinklayer(), which must not be found among the dynamic
  // symbols.
  EXPECT_EQ(dlsym(module, "_ZN5quill4link12TheLinklayerEv"), nullptr);
  dlclose(module);
}
