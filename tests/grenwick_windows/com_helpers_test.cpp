// The COM pointer, apartment holder, scope guard and error classes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grenwick/windows/com_class.h"
#include "grenwick/windows/com_ptr.h"
#include "grenwick/windows/finally.h"
#include "grenwick/windows/windows_error.h"

namespace {

using grenwick::windows::check_hresult;
using grenwick::windows::hresult_error;
using grenwick::windows::windows_error;
using grenwick::windows::com::com_class;
using grenwick::windows::com::com_ptr;

// An interface that counts its references and answers one query.
struct counted : IUnknown {
  // Only IID_IUnknown is answered, and a reference is added before this is handed out. The out
  // pointer is cleared first, so a refused query leaves it null.
  HRESULT QueryInterface(REFIID riid, void** object) override {
    *object = nullptr;
    if (riid != IID_IUnknown) return E_NOINTERFACE;
    AddRef();
    *object = this;
    return S_OK;
  }
  ULONG AddRef() override { return ++refs; }
  // Release never deletes because the object lives on the stack. refs only counts, so the tests
  // can check that com_ptr balanced its AddRef and Release calls.
  ULONG Release() override { return --refs; }
  // Starts at 1 to account for the pointer written through put(), which takes no AddRef but is
  // released by the com_ptr that owns it.
  ULONG refs = 1;
};

// Whether the thread is inside an apartment: only then does the other
// model clash.
bool in_apartment() {
  // Entering the multithreaded model succeeds only when no other model holds the thread, and the
  // probe then leaves at once. RPC_E_CHANGED_MODE means a holder already put the thread in the
  // other model.
  const HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  if (SUCCEEDED(hr)) CoUninitialize();
  return hr == RPC_E_CHANGED_MODE;
}

TEST(ComPtr, OwnsExactlyOneReference) {
  counted object;
  {
    com_ptr<IUnknown> p;
    // Resetting an empty pointer must not call Release on null.
    p.reset(nullptr);  // empty: nothing to release
    EXPECT_TRUE(p.empty());
    *p.put() = &object;
    com_ptr<IUnknown> other;
    // The copy comes from the counted QueryInterface and raises refs to 2. Resetting other gives
    // back exactly that one reference.
    ASSERT_EQ(p.query_interface(other), S_OK);
    EXPECT_EQ(object.refs, 2u);
    other.reset(nullptr);
    EXPECT_EQ(object.refs, 1u);
    EXPECT_TRUE(other.empty());
  }
  EXPECT_EQ(object.refs, 0u);  // the destructor released the last one
}

TEST(ComPtr, QueryOnEmptyPointerFailsAndWritesNothing) {
  counted object;
  com_ptr<IUnknown> empty, target;
  *target.put() = &object;
  // An empty source returns E_FAIL and leaves the target untouched, so its pointer and the count
  // of 1 survive.
  EXPECT_EQ(empty.query_interface(target), E_FAIL);
  EXPECT_EQ(target.get(), &object);
  EXPECT_EQ(object.refs, 1u);
  target.reset(nullptr);
}

TEST(ComClass, NestedHoldersEnterAndLeaveOnce) {
  // The holder count is process-wide static state, so the test needs a thread with no holder and
  // no apartment.
  ASSERT_EQ(com_class::count(), 0u);
  ASSERT_FALSE(in_apartment());
  {
    com_class outer(-1);
    EXPECT_TRUE(in_apartment());
    {
      com_class inner(2);
      // Every live holder is counted, but only the first entered the apartment. This is why
      // leaving the inner one keeps the thread inside.
      EXPECT_EQ(com_class::count(), 2u);
    }
    EXPECT_TRUE(in_apartment());  // the inner holder did not leave
  }
  EXPECT_EQ(com_class::count(), 0u);
  // One CoUninitialize balanced one CoInitializeEx: nothing is left over.
  EXPECT_FALSE(in_apartment());
}

TEST(ComClass, CreateInstanceResetsTheTargetAndPassesTheResultOn) {
  com_class holder(2);
  counted object;
  com_ptr<IUnknown> target;
  *target.put() = &object;
  // create_instance resets the target before creating, which releases the object to 0. With
  // GUID_NULL no class is registered, and that failure code is returned unchanged.
  EXPECT_EQ(holder.create_instance(target, GUID_NULL, nullptr, CLSCTX_INPROC_SERVER), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(object.refs, 0u);
  EXPECT_TRUE(target.empty());
}

TEST(ComClass, ClashLeavesTheCounterUpForGood) {
  // The test runs in a child process because the counter stays raised after the clash and would
  // spoil later tests. The result travels back as the exit code.
  EXPECT_EXIT(
      {
        bool ok = CoInitializeEx(nullptr, COINIT_MULTITHREADED) == S_OK;
        try {
          // The thread is already multithreaded, so the holder's entry clashes and it throws with
          // the system text. The counter was raised before the throw and stays at 1.
          com_class holder(2);
          ok = false;
        } catch (const windows_error& e) {
          ok = ok && std::string(e.what()) ==
                         "A previous call to CoInitializeEx specified a different concurrency model for the "
                         "calling thread.";
        }
        ok = ok && com_class::count() == 1;
        CoUninitialize();
        {
          com_class later(2);  // enters nothing
          ok = ok && !in_apartment() && com_class::count() == 2;
        }
        ok = ok && com_class::count() == 1;
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(ComClass, DestroyingAtZeroDoesNothing) {
  // The test runs in a child process because the placement-new holder is destroyed twice against
  // the shared counter.
  EXPECT_EXIT(
      {
        // A holder made at the limit is not counted; its destruction is.
        alignas(com_class) unsigned char room[sizeof(com_class)];
        com_class* h = new (room) com_class(2);
        h->~com_class();
        h->~com_class();  // counter already 0: no CoUninitialize
        const bool ok = com_class::count() == 0 && !in_apartment();
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(Errors, TextsOfWindowsAndComFailures) {
  // A default message and an empty message both fall back to the same generic text.
  EXPECT_STREQ(windows_error().what(), "an unknown error has occurred");
  EXPECT_STREQ(windows_error("").what(), "an unknown error has occurred");
  EXPECT_STREQ(windows_error("disk gone").what(), "disk gone");
  const struct {
    HRESULT hr;
    const char* text;
  } cases[] = {{E_FAIL, "an com-error has occurred: HRESULT = 0x80004005"},
               {HRESULT_FROM_WIN32(1223), "an com-error has occurred: HRESULT = 0x800704C7"},
               {make_hresult(0x8000000Au), "an com-error has occurred: HRESULT = 0x8000000A"}};
  // The HRESULT is printed as eight upper-case hex digits after a fixed prefix.
  for (const auto& c : cases) EXPECT_STREQ(hresult_error(c.hr).what(), c.text);
  windows_error copy("x");
  copy = windows_error("y");
  // Self-assignment must keep the stored text.
  copy = *&copy;
  EXPECT_STREQ(copy.what(), "y");
}

TEST(Errors, CheckThrowsForFailuresOnly) {
  EXPECT_NO_THROW(check_hresult(S_OK));
  EXPECT_NO_THROW(check_hresult(S_FALSE));
  // Only HRESULTs with the severity bit set count as failures. 0x7FFFFFFF is positive, so it
  // passes.
  EXPECT_NO_THROW(check_hresult(0x7FFFFFFF));
  try {
    check_hresult(E_INVALIDARG);
    FAIL() << "no throw";
  } catch (const windows_error& e) {  // the base catches it
    // check_hresult throws hresult_error, which a handler for the windows_error base also catches.
    EXPECT_NE(dynamic_cast<const hresult_error*>(&e), nullptr);
    EXPECT_STREQ(e.what(), "an com-error has occurred: HRESULT = 0x80070057");
  }
}

// A global vector, because finally is given a plain function that records each pointer it is
// called with.
std::vector<void*> freed;
void record_free(void* p) { freed.push_back(p); }

TEST(Finally, ReadsTheVariableWhenItFires) {
  using grenwick::_grenwick_intern::finally;
  freed.clear();
  int later = 0;
  {
    wchar_t* name = nullptr;
    finally guard(record_free, finally::ref(name));
    // Assigned after the guard was made. Because finally::ref makes the guard read the variable
    // when it fires, this later value is what gets freed.
    name = reinterpret_cast<wchar_t*>(&later);
  }
  {
    wchar_t* never_set = nullptr;
    finally guard(record_free, finally::ref(never_set));
  }
  // The guard still calls the function when the pointer stayed null, passing nullptr.
  EXPECT_EQ(freed, (std::vector<void*>{&later, nullptr}));
  // The real pairing: task memory, freed also when the pointer stayed null.
  wchar_t* text = nullptr;
  {
    finally guard(CoTaskMemFree, finally::ref(text));
    // The guard releases this allocation when the block ends.
    text = static_cast<wchar_t*>(CoTaskMemAlloc(16));
  }
}

}  // namespace
