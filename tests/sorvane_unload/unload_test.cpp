// dlclose unloads the library and frees every document and buffer it holds.
// This program does not link the library, so its dlclose is the last one.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "sorvane/api/sorvane.h"
#include "support/heap_count.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define UNDER_ASAN 1
#endif

namespace {

// AddressSanitizer's heap is not glibc's: mallinfo2 stays flat and its leak
// check at exit judges instead.
#ifdef UNDER_ASAN
constexpr bool heap_measurable = false;
#else
constexpr bool heap_measurable = true;
#endif

bool library_mapped() {
  std::ifstream maps("/proc/self/maps");
  const std::string text((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
  return text.find("libsorvane.so") != std::string::npos;
}

template <typename F>
F* function(void* library, const char* name) {
  return reinterpret_cast<F*>(dlsym(library, name));
}

TEST(SorvaneUnload, DlcloseUnloadsTheLibraryAndFreesWhatItHeld) {
  ASSERT_FALSE(library_mapped());
  const long long heap_before = test_support::heap_in_use();
  void* library = dlopen(SORVANE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();

  auto create_root = function<decltype(sorvane_create_root)>(library, "sorvane_create_root");
  auto add_string = function<decltype(sorvane_node_add_string)>(library, "sorvane_node_add_string");
  auto add_array = function<decltype(sorvane_node_add_array)>(library, "sorvane_node_add_array");
  auto add_real = function<decltype(sorvane_node_add_real)>(library, "sorvane_node_add_real");
  auto alloc = function<decltype(sorvane_alloc)>(library, "sorvane_alloc");
  auto get_string = function<decltype(sorvane_node_get_string)>(library, "sorvane_node_get_string");
  ASSERT_TRUE(create_root && add_string && add_array && add_real && alloc && get_string);

  // Some megabytes in roots, nodes and buffers, none of them released.
  const std::string text(1000, 'x');
  for (int d = 0; d < 4; ++d) {
    sorvane_node* root = create_root();
    sorvane_node* items = add_array(root, "items");
    for (int i = 0; i < 20000; ++i) add_real(items, "", i * 0.5);
    sorvane_node* s = add_string(root, "s", text.c_str());
    char* out = nullptr;
    for (int i = 0; i < 200; ++i) ASSERT_NE(get_string(s, &out, ""), nullptr);
    ASSERT_NE(alloc(1000, 1000), nullptr);
  }
  if (heap_measurable) {
    ASSERT_GT(test_support::heap_in_use(), heap_before + 4 * 1000 * 1000);
  }

  ASSERT_EQ(dlclose(library), 0);
  EXPECT_FALSE(library_mapped());
  if (heap_measurable) {
    // The heap keeps some freed small blocks in its caches, counted as in use.
    EXPECT_LT(test_support::heap_in_use(), heap_before + 256 * 1024);
  }
}

}  // namespace
