// Apartments and object creation.
#include <gtest/gtest.h>

#include <thread>

#include "com/unknown_impl.h"
#include "platform/com.h"
#include "platform/imaging.h"

namespace {

using platform::com::ref;

// Asks the given class for its IWICImagingFactory interface, with the standard factory class as
// the default.
HRESULT create_factory(ref<IWICImagingFactory>& out, const CLSID& clsid = CLSID_WICImagingFactory) {
  return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                          reinterpret_cast<void**>(out.put()));
}

// Each test runs on a thread of its own, so apartment state never leaks.
template <class F>
void on_fresh_thread(F f) {
  std::thread t(f);
  t.join();
}

TEST(ComApartment, NestingAnswersSFalseAndChangedModeIsRefused) {
  on_fresh_thread([] {
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    // Entering again with the same model returns S_FALSE and still counts, so it needs its own
    // CoUninitialize.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
    // The refused call did not count: two leaves end the apartment.
    CoUninitialize();
    ref<IWICImagingFactory> f;
    EXPECT_EQ(create_factory(f), S_OK);
    f.reset();
    CoUninitialize();
    // After the second leave the thread is in no apartment, so creation fails and the out pointer
    // stays empty.
    EXPECT_EQ(create_factory(f), CO_E_NOTINITIALIZED);
    EXPECT_FALSE(f);
    // Once left, the thread may choose the other model.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), RPC_E_CHANGED_MODE);
    CoUninitialize();
  });
}

TEST(ComApartment, StateIsPerThread) {
  on_fresh_thread([] {
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    on_fresh_thread([] {
      ref<IWICImagingFactory> f;
      // The inner thread does not share the outer thread's apartment, so it must enter one of its
      // own.
      EXPECT_EQ(create_factory(f), CO_E_NOTINITIALIZED);
      EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
      CoUninitialize();
    });
    CoUninitialize();
  });
}

TEST(ComApartment, BadArgumentsAndUnbalancedLeave) {
  on_fresh_thread([] {
    int reserved = 0;
    EXPECT_EQ(CoInitializeEx(&reserved, COINIT_APARTMENTTHREADED), E_INVALIDARG);
    // A flag value outside the known models is rejected.
    EXPECT_EQ(CoInitializeEx(nullptr, 0x100), E_INVALIDARG);
    CoUninitialize();  // nothing to leave: ignored
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    CoUninitialize();
  });
}

TEST(ComCreateInstance, MakesOnlyTheImagingFactory) {
  on_fresh_thread([] {
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    ref<IWICImagingFactory> f;
    EXPECT_EQ(create_factory(f), S_OK);
    EXPECT_TRUE(f);
    f.reset();
    // CLSID_WICImagingFactory1 also yields a factory.
    EXPECT_EQ(create_factory(f, CLSID_WICImagingFactory1), S_OK);
    f.reset();

    // {CACAF262-9370-4615-A13B-9F5539DA4C0A} is the class callers name.
    GUID named;
    ASSERT_TRUE(parse_guid("{CACAF262-9370-4615-A13B-9F5539DA4C0A}", named));
    EXPECT_EQ(create_factory(f, named), S_OK);
    f.reset();

    // An interface ID passed as a class ID names no class.
    EXPECT_EQ(create_factory(f, IID_IWICImagingFactory), REGDB_E_CLASSNOTREG);
    EXPECT_FALSE(f);

    ref<IUnknown> unknown;
    EXPECT_EQ(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(unknown.put())),
              S_OK);
    ref<IWICBitmap> wrong;
    EXPECT_EQ(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICBitmap,
                               reinterpret_cast<void**>(wrong.put())),
              E_NOINTERFACE);
    EXPECT_FALSE(wrong);
    // A null out pointer fails with E_POINTER.
    EXPECT_EQ(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, nullptr),
              E_POINTER);
    CoUninitialize();
  });
}

TEST(ComCreateInstance, QueryInterfaceKeepsIdentityAndCounts) {
  on_fresh_thread([] {
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    ref<IWICImagingFactory> f;
    ASSERT_EQ(create_factory(f), S_OK);
    IUnknown* a = nullptr;
    IUnknown* b = nullptr;
    ASSERT_EQ(f->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a)), S_OK);
    ASSERT_EQ(f->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&b)), S_OK);
    EXPECT_EQ(a, b);
    // Both queries added a reference to one object that f also holds, so releasing them leaves
    // counts of 2 and then 1.
    EXPECT_EQ(a->Release(), 2u);
    EXPECT_EQ(b->Release(), 1u);
    // Preset to a nonzero value to show that a failed QueryInterface clears it.
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(f->QueryInterface(IID_IStream, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    f.reset();
    CoUninitialize();
  });
}

}  // namespace
