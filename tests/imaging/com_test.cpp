// Apartment scope counter and the owning COM pointer.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "platform/com.h"
#include "tavrenso/system/com.h"
#include "tavrenso/system/error.h"

namespace {

using tavrenso::_detail::com;
using tavrenso::_detail::com_ptr;

// Each test gets its own category, so counters never leak between tests.
template <int N>
struct category {};

// A class id nobody registers: inside an apartment CoCreateInstance answers
// REGDB_E_CLASSNOTREG, outside CO_E_NOTINITIALIZED.
bool in_apartment() {
  const CLSID unknown = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
  void* object = nullptr;
  return CoCreateInstance(unknown, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object) != CO_E_NOTINITIALIZED;
}

template <class F>
void on_own_thread(F f) {
  std::thread t(f);
  t.join();
}

const char* const full_text =
    "'com<_ComCategory>::initialize' failed while: (state == ref_result::initialize || state == "
    "ref_result::ok) == false";

TEST(ComScope, FirstScopeEntersAndLastLeaves) {
  on_own_thread([] {
    using scope = com<category<1>>;
    EXPECT_FALSE(in_apartment());
    {
      scope s;
      EXPECT_EQ(scope::ref_count, 1u);
      EXPECT_TRUE(in_apartment());
    }
    EXPECT_EQ(scope::ref_count, 0u);
    EXPECT_FALSE(in_apartment());
  });
}

TEST(ComScope, NestedScopesCallCoUninitializeOnceInAll) {
  on_own_thread([] {
    using scope = com<category<2>>;
    {
      scope outer;
      {
        scope inner;
        EXPECT_EQ(scope::ref_count, 2u);
      }
      EXPECT_EQ(scope::ref_count, 1u);
      EXPECT_TRUE(in_apartment());
    }
    EXPECT_EQ(scope::ref_count, 0u);
    // Two CoInitializeEx, one CoUninitialize: the thread holds one more
    // initialisation, and exactly one further CoUninitialize leaves.
    EXPECT_TRUE(in_apartment());
    CoUninitialize();
    EXPECT_FALSE(in_apartment());
  });
}

TEST(ComScope, FullCounterRefusesWithoutCallingCom) {
  on_own_thread([] {
    using scope = com<category<3>>;
    scope::ref_count = 65519;
    {
      scope last;
      EXPECT_EQ(scope::ref_count, 65520u);
      try {
        scope refused;
        ADD_FAILURE() << "no exception";
      } catch (const tavrenso::win_os_error& e) {
        EXPECT_STREQ(e.what(), full_text);
      }
      EXPECT_EQ(scope::ref_count, 65520u);
    }
    EXPECT_EQ(scope::ref_count, 65519u);
    scope::ref_count = 0;
    CoUninitialize();  // balances the one CoInitializeEx above
    EXPECT_FALSE(in_apartment());
  });
}

TEST(ComScope, ThreadInMultithreadedApartmentIsRefused) {
  on_own_thread([] {
    using scope = com<category<4>>;
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    try {
      scope s;
      ADD_FAILURE() << "no exception";
    } catch (const tavrenso::win_os_error& e) {
      EXPECT_STREQ(e.what(),
                   "a previous call to CoInitializeEx specified a different concurrency model for the calling thread");
    }
    // The refused acquire leaves no holder behind.
    EXPECT_EQ(scope::ref_count, 0u);
    CoUninitialize();
  });
}

TEST(ComScope, ReleaseAtZeroIsSilent) {
  on_own_thread([] {
    using scope = com<category<5>>;
    {
      scope s;
      scope::ref_count = 0;  // as if another scope had released already
    }
    EXPECT_EQ(scope::ref_count, 0u);
    // No CoUninitialize was called for it.
    EXPECT_TRUE(in_apartment());
    CoUninitialize();
  });
}

// A COM object that counts its references and releases.
struct counting_unknown : IUnknown {
  int refs = 1;
  int releases = 0;
  HRESULT QueryInterface(REFIID, void** object) override {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ULONG(++refs); }
  ULONG Release() override {
    ++releases;
    return ULONG(--refs);
  }
  ~counting_unknown() override = default;
};

com_ptr<IUnknown> holding(counting_unknown& object) {
  com_ptr<IUnknown> p;
  *p.put() = &object;
  return p;
}

TEST(ComPtr, ReleasesOnceOnDestructionAndReset) {
  counting_unknown a;
  {
    com_ptr<IUnknown> p = holding(a);
    EXPECT_EQ(p.get(), &a);
    EXPECT_TRUE(p);
    p.reset();
    EXPECT_FALSE(p);
    EXPECT_EQ(a.releases, 1);
    p.reset();
  }
  EXPECT_EQ(a.releases, 1);
  EXPECT_EQ(a.refs, 0);
}

TEST(ComPtr, MoveIntoSelfChangesNothing) {
  counting_unknown a;
  com_ptr<IUnknown> p = holding(a);
  com_ptr<IUnknown>& same = p;
  p = std::move(same);
  EXPECT_EQ(p.get(), &a);
  EXPECT_EQ(a.releases, 0);
}

TEST(ComPtr, MoveReleasesTargetsOldInterfaceOnce) {
  counting_unknown a, b;
  {
    com_ptr<IUnknown> target = holding(a);
    com_ptr<IUnknown> source = holding(b);
    target = std::move(source);
    EXPECT_EQ(a.releases, 1);
    EXPECT_EQ(b.releases, 0);
    EXPECT_EQ(target.get(), &b);
    EXPECT_FALSE(source);
    com_ptr<IUnknown> constructed(std::move(target));
    EXPECT_EQ(constructed.get(), &b);
    EXPECT_FALSE(target);
  }
  EXPECT_EQ(a.releases, 1);
  EXPECT_EQ(b.releases, 1);
}

TEST(ComPtr, OutSlotReleasesOldInterfaceBeforeTheCall) {
  counting_unknown a;
  com_ptr<IUnknown> p = holding(a);
  IUnknown** slot = p.put();
  EXPECT_EQ(a.releases, 1);
  EXPECT_EQ(*slot, nullptr);
  EXPECT_FALSE(p);
}

// Release runs on an already empty pointer: a release that looks back at
// its holder must find it empty.
struct reentrant_unknown : counting_unknown {
  com_ptr<IUnknown>* holder = nullptr;
  bool holder_was_empty = false;
  ULONG Release() override {
    if (holder) holder_was_empty = !*holder;
    return counting_unknown::Release();
  }
};

TEST(ComPtr, EmptyBeforeReleaseRuns) {
  reentrant_unknown a;
  com_ptr<IUnknown> p;
  *p.put() = &a;
  a.holder = &p;
  p.reset();
  EXPECT_TRUE(a.holder_was_empty);
}

}  // namespace
