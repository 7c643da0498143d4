// The C interface over a recording stand-in for the dialogs: what it asks
// of the dialog, in which order, and what it writes back into the block.
#include <gtest/gtest.h>
#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "dialogs.h"
#include "dialogs/api/globals.h"
#include "grenwick/windows/com_class.h"
#include "platform/text.h"
#include "support/recording_dialog.h"
#include "support/temp_dir.h"

namespace {

using dialog_test::calls;
using dialog_test::script;

// free_path never passes this to dlg_FreeMemory; a block that still holds it after a call was not
// given a path.
char16_t* const untouched_path = reinterpret_cast<char16_t*>(0x5a5a);
// Written into each block before a call, so a test can tell whether result was written.
constexpr int untouched_result = 77;
const char16_t* const text_spec = u"*.txt";

// Reads the error code and message that the interface keeps in its globals.
int last_error() { return dialogs_api::globals().last_error; }
std::string message() { return dialogs_api::globals().message; }

class CInterface : public ::testing::Test {
 protected:
  void SetUp() override {
    folder16_ = platform::to_utf16(platform::from_utf8(folder_));
    // Zeroes every field, so options a test does not set stay null or 0.
    std::memset(&open_, 0, sizeof open_);
    open_.result = untouched_result;
    open_.path = untouched_path;
    // These sizes pass the block check; BlocksAreCheckedBeforeAnyDialog shrinks them to make the
    // check fail.
    open_.size = DLG_PARAMS_SIZE;
    std::memset(&save_, 0, sizeof save_);
    save_.result = untouched_result;
    save_.path = untouched_path;
    save_.size = DLG_SAVE_PARAMS_SIZE;
    // Lies outside any item list, so -1 or a real index afterwards shows that the interface wrote
    // the field back.
    save_.combo_index = -7;
  }
  void TearDown() override {
    // Frees the paths allocated into the fixture's own blocks; tests that copy a block free their
    // copies themselves.
    free_path(open_.path);
    free_path(save_.path);
  }
  static void free_path(char16_t* path) {
    if (path != untouched_path) dlg_FreeMemory(path);
  }
  // The calls after the dialog was created, without the creation line.
  static std::vector<std::string> dialog_calls() {
    std::vector<std::string> all = calls();
    // The first recorded call is the creation of the dialog.
    if (!all.empty()) all.erase(all.begin());
    return all;
  }

  dialog_test::recorder_installed recorder_;
  test_support::temp_dir scratch_;
  // scratch_ is declared first, so the folder exists when its path is copied here.
  const std::string folder_ = scratch_.path();
  // The UTF-16 form of the folder, set in blocks as the starting folder.
  std::u16string folder16_;
  dlg_params_t open_;
  dlg_save_params_t save_;
};

TEST_F(CInterface, SaveDialogIsBuiltInOrderAndAnswersThePickedItem) {
  const dlg_filter_pair_t filters[] = {{u"Text", u"*.txt"}, {u"Images", u"*.png;*.jpg"}, {nullptr, nullptr}};
  const char16_t* items[] = {u"one", u"two", u"three", nullptr};
  save_.owner = reinterpret_cast<void*>(0x2a);
  save_.folder = folder16_.c_str();
  save_.filters = filters;
  save_.filter_index = 2;
  save_.combo_label = u"Kind";
  save_.combo_items = items;
  save_.combo_index = 1;
  script().user_picks = true;
  script().pick = 5;  // "three": group 1, combo box 2, items 3, 4, 5

  // The return value 1 means the call succeeded; the block's result field reports separately
  // whether the dialog was confirmed.
  EXPECT_EQ(dlg_SaveFile(&save_), 1);
  const std::vector<std::string> expected = {
      "create save", "StartVisualGroup 1 Kind", "AddComboBox 2", "AddControlItem 2 3 one",
      "AddControlItem 2 4 two", "AddControlItem 2 5 three", "SetSelectedControlItem 2 4", "EndVisualGroup",
      "SetFileTypes 2 Text=*.txt Images=*.png;*.jpg", "SetFileTypeIndex 2", "SetDefaultExtension jpg",
      "SetFolder " + folder_, "Show 0x2A", "GetResult", "GetDisplayName 0x80058000", "GetSelectedControlItem 2"};
  // The combo box gets group id 1, box id 2 and item ids from 3, so combo_index 1 selects id 4.
  // filter_index 2 chooses the second type, whose last dot gives jpg.
  EXPECT_EQ(calls(), expected);
  EXPECT_EQ(save_.result, 1);
  EXPECT_EQ(std::u16string(save_.path), u"/chosen/file.txt");
  // The picked id 5 minus the first item id 3 gives index 2.
  EXPECT_EQ(save_.combo_index, 2);
  EXPECT_EQ(last_error(), 0);
}

TEST_F(CInterface, FolderPickerAsksForFoldersAndSkipsTypes) {
  const dlg_filter_pair_t filters[] = {{u"Text", text_spec}, {nullptr, nullptr}};
  open_.filters = filters;
  open_.filter_index = 1;
  open_.folder = folder16_.c_str();
  script().name = platform::from_utf8(folder_);
  EXPECT_EQ(dlg_OpenDirectory(&open_), 1);
  // The options are read, set and read again; no file types or type index are set, although
  // filters are given.
  const std::vector<std::string> expected = {"create open", "GetOptions", "SetOptions 0x20", "GetOptions",
                                             "SetFolder " + folder_, "Show 0x0", "GetResult",
                                             "GetDisplayName 0x80058000"};
  EXPECT_EQ(calls(), expected);
  EXPECT_EQ(open_.result, 1);
  // The display name from the script comes back as UTF-16.
  EXPECT_EQ(std::u16string(open_.path), folder16_);
}

TEST_F(CInterface, OnlyAConfirmedDialogDeliversAPath) {
  const char16_t* items[] = {u"one", nullptr};
  struct show_case {
    HRESULT show;
    int result;
  } cases[] = {{S_OK, 1}, {HRESULT_FROM_WIN32(1223), 2}, {E_FAIL, 2}, {S_FALSE, 2}};
  for (const show_case& c : cases) {
    SCOPED_TRACE(c.show);
    script().show = c.show;
    dlg_params_t open = open_, folder = open_;
    dlg_save_params_t save = save_;
    save.combo_label = u"Kind";
    save.combo_items = items;
    EXPECT_EQ(dlg_OpenFile(&open), 1);
    EXPECT_EQ(dlg_OpenDirectory(&folder), 1);
    // Every call succeeds; the dialog's outcome is reported only in result.
    EXPECT_EQ(dlg_SaveFile(&save), 1);
    EXPECT_EQ(open.result, c.result);
    EXPECT_EQ(folder.result, c.result);
    EXPECT_EQ(save.result, c.result);
    EXPECT_EQ(save.combo_index, c.result == 1 ? -1 : -7);  // nothing selected, or untouched
    for (char16_t* path : {open.path, folder.path, save.path}) {
      // A path is allocated exactly when the dialog was confirmed.
      EXPECT_EQ(path == untouched_path, c.result != 1);
      free_path(path);
    }
  }
}

// A confirmed dialog whose result cannot be read, or whose item has no
// name of the asked form, is an error: 0, code 0, the message kept, no
// buffer. Only the folder picker has already written result 3.
TEST_F(CInterface, ConfirmedWithoutANameIsAnErrorWithoutBuffer) {
  for (bool item_exists : {false, true}) {
    SCOPED_TRACE(item_exists);
    script().get_result = item_exists ? S_OK : E_FAIL;
    // With item_exists false, GetResult fails; with it true, the item exists but its display name
    // cannot be read.
    script().display_name = item_exists ? HRESULT_FROM_WIN32(1113) : S_OK;
    const std::string expected_message =
        item_exists ? "an com-error has occurred: HRESULT = 0x80070459" : "an com-error has occurred: HRESULT = 0x80004005";
    dlg_params_t open = open_, folder = open_;
    dlg_save_params_t save = save_;
    EXPECT_EQ(dlg_OpenDirectory(&folder), 0);
    EXPECT_EQ(last_error(), 0);
    EXPECT_EQ(message(), expected_message);
    // The folder picker's block keeps result 3 even though the call returned 0.
    EXPECT_EQ(folder.result, 3);
    EXPECT_EQ(dlg_OpenFile(&open), 0);
    EXPECT_EQ(dlg_SaveFile(&save), 0);
    EXPECT_EQ(last_error(), 0);
    // The open and save dialogs leave result and path untouched on this error.
    EXPECT_EQ(open.result, untouched_result);
    EXPECT_EQ(save.result, untouched_result);
    for (const char16_t* path : {open.path, folder.path, save.path}) EXPECT_EQ(path, untouched_path);
  }
}

TEST_F(CInterface, NameFormPicksTheShellNameKind) {
  const struct {
    int form;
    const char* kind;
  } cases[] = {{0, "0x80058000"}, {1, "0x80028000"}, {2, "0x80058000"}, {3, "0x80068000"},
               {4, "0x80058000"}, {-1, "0x80058000"}, {5, "0x80058000"}};
  for (const auto& c : cases) {
    calls().clear();
    dlg_params_t open = open_;
    open.name_form = c.form;
    ASSERT_EQ(dlg_OpenFile(&open), 1);
    // The display-name request is the last call a confirmed open dialog makes.
    EXPECT_EQ(calls().back(), std::string("GetDisplayName ") + c.kind) << c.form;
    free_path(open.path);
  }
}

TEST_F(CInterface, DefaultExtensionComesFromTheLastDotOfTheChosenType) {
  // The extension is the text after the last dot of the chosen spec, even when that text is * or
  // empty. A spec without a dot, index 0, or an index past the list sets no extension.
  const struct {
    const char16_t* spec;
    unsigned index;
    std::vector<std::string> expected;  // after SetFileTypes
  } cases[] = {
      {u"*.txt", 1, {"SetFileTypeIndex 1", "SetDefaultExtension txt"}},
      {u"*.png;*.jpg", 1, {"SetFileTypeIndex 1", "SetDefaultExtension jpg"}},
      {u"*.tar.gz", 1, {"SetFileTypeIndex 1", "SetDefaultExtension gz"}},
      {u"*.*", 1, {"SetFileTypeIndex 1", "SetDefaultExtension *"}},
      {u"*.", 1, {"SetFileTypeIndex 1", "SetDefaultExtension "}},
      {u"*", 1, {"SetFileTypeIndex 1"}},
      {u"*.txt", 0, {"SetFileTypeIndex 1"}},  // shows the first type, no extension
      {u"*.txt", 2, {"SetFileTypeIndex 2", "SetDefaultExtension bmp"}},
      {u"*.txt", 3, {"SetFileTypeIndex 3"}},  // past the list: no extension
  };
  for (const auto& c : cases) {
    const dlg_filter_pair_t filters[] = {{u"A", c.spec}, {u"B", u"*.bmp"}, {nullptr, nullptr}};
    calls().clear();
    dlg_params_t open = open_;
    open.filters = filters;
    open.filter_index = c.index;
    ASSERT_EQ(dlg_OpenFile(&open), 1);
    // Skips the creation and SetFileTypes calls and the final Show, GetResult and GetDisplayName;
    // no folder is set, so no SetFolder falls in between.
    std::vector<std::string> got(calls().begin() + 2, calls().end() - 3);  // between SetFileTypes and Show
    EXPECT_EQ(got, c.expected) << platform::to_utf8(platform::from_utf16(c.spec)) << " " << c.index;
    free_path(open.path);
  }
}

TEST_F(CInterface, IncompleteTypeListsAndComboBoxesAreLeftOut) {
  const dlg_filter_pair_t no_spec[] = {{u"Text", nullptr}, {nullptr, nullptr}};
  const char16_t* items[] = {u"one", nullptr};
  const char16_t* no_items[] = {nullptr};
  open_.filters = no_spec;
  open_.filter_index = 1;
  ASSERT_EQ(dlg_OpenFile(&open_), 1);
  // A type without a spec leaves out the whole type list, type index included.
  EXPECT_EQ(dialog_calls(), (std::vector<std::string>{"Show 0x0", "GetResult", "GetDisplayName 0x80058000"}));

  for (int variant = 0; variant < 2; ++variant) {
    calls().clear();
    dlg_save_params_t save = save_;
    // Variant 0 has items but no label, and variant 1 has a label but an empty item list; both
    // leave out the whole group and keep combo_index.
    save.combo_label = variant == 0 ? nullptr : u"Kind";
    save.combo_items = variant == 0 ? items : no_items;
    ASSERT_EQ(dlg_SaveFile(&save), 1);
    EXPECT_EQ(dialog_calls(), (std::vector<std::string>{"Show 0x0", "GetResult", "GetDisplayName 0x80058000"}));
    EXPECT_EQ(save.combo_index, -7);
    free_path(save.path);
  }
}

TEST_F(CInterface, AtMostHundredTypesAndItemsAreRead) {
  std::vector<std::u16string> texts;
  for (int i = 0; i < 120; ++i) texts.push_back(u"*.e" + platform::to_utf16(std::to_wstring(i)));
  std::vector<dlg_filter_pair_t> filters;
  std::vector<const char16_t*> items;
  for (const auto& t : texts) {
    filters.push_back({t.c_str(), t.c_str()});
    items.push_back(t.c_str());
  }
  filters.push_back({nullptr, nullptr});
  items.push_back(nullptr);
  save_.filters = filters.data();
  save_.filter_index = 111;  // beyond the hundred shown; its extension still counts
  save_.combo_label = u"Kind";
  save_.combo_items = items.data();
  save_.combo_index = 99;
  ASSERT_EQ(dlg_SaveFile(&save_), 1);

  std::vector<std::string> added;
  for (const std::string& call : calls()) {
    if (call.rfind("AddControlItem", 0) == 0) added.push_back(call);
    if (call.rfind("SetFileTypes ", 0) == 0) {
      // Only 100 of the 120 types are passed to the dialog.
      EXPECT_EQ(call.substr(0, 17), "SetFileTypes 100 ");
    }
  }
  ASSERT_EQ(added.size(), 100u);
  EXPECT_EQ(added.front(), "AddControlItem 2 3 *.e0");
  // The 100 items that are read get ids 3 to 102.
  EXPECT_EQ(added.back(), "AddControlItem 2 102 *.e99");
  // combo_index 99 maps to id 3 + 99 = 102.
  EXPECT_NE(std::find(calls().begin(), calls().end(), "SetSelectedControlItem 2 102"), calls().end());
  EXPECT_NE(std::find(calls().begin(), calls().end(), "SetFileTypeIndex 111"), calls().end());
  // Index 111 names the type at position 110, "*.e110", which is read even though it lies past the
  // hundred types shown.
  EXPECT_NE(std::find(calls().begin(), calls().end(), "SetDefaultExtension e110"), calls().end());
  EXPECT_EQ(save_.combo_index, 99);
}

TEST_F(CInterface, ComboIndexOutsideTheItemsSelectsNothing) {
  const char16_t* items[] = {u"one", u"two", nullptr};
  for (int index : {2, -1}) {
    calls().clear();
    dlg_save_params_t save = save_;
    save.combo_label = u"Kind";
    save.combo_items = items;
    save.combo_index = index;
    ASSERT_EQ(dlg_SaveFile(&save), 1);
    // Index 2 lies one past the two items and -1 lies before them, so no item is selected.
    for (const std::string& call : calls()) EXPECT_EQ(call.rfind("SetSelectedControlItem", 0), std::string::npos);
    // Written back as -1, because the confirmed dialog has nothing selected.
    EXPECT_EQ(save.combo_index, -1);
    free_path(save.path);
  }
}

TEST_F(CInterface, LongPathsAreCutWithoutSplittingACharacter) {
  script().name = std::wstring(40000, L'x');
  ASSERT_EQ(dlg_OpenFile(&open_), 1);
  // The path is cut to 32767 UTF-16 units.
  EXPECT_EQ(std::u16string(open_.path), std::u16string(32767, u'x'));
  free_path(open_.path);
  open_.path = untouched_path;
  script().name = std::wstring(32766, L'x') + L'\U0001D11E';  // the pair would straddle the cut
  ASSERT_EQ(dlg_OpenFile(&open_), 1);
  // 32766 units plus the two-unit pair would make 32768, past the limit, so the whole pair is
  // dropped.
  EXPECT_EQ(std::u16string(open_.path), std::u16string(32766, u'x'));
}

TEST_F(CInterface, BlocksAreCheckedBeforeAnyDialog) {
  struct block_case {
    const char* what;
    int (*call)(dlg_params_t*, dlg_save_params_t*);
    int code;
  } cases[] = {
      {"open NULL", [](dlg_params_t*, dlg_save_params_t*) { return dlg_OpenFile(nullptr); }, 2},
      {"folder NULL", [](dlg_params_t*, dlg_save_params_t*) { return dlg_OpenDirectory(nullptr); }, 2},
      {"save NULL", [](dlg_params_t*, dlg_save_params_t*) { return dlg_SaveFile(nullptr); }, 2},
      {"folder 80", [](dlg_params_t* o, dlg_save_params_t*) { o->size = 80; return dlg_OpenDirectory(o); }, 3},
      {"folder 32", [](dlg_params_t* o, dlg_save_params_t*) { o->size = 32; return dlg_OpenDirectory(o); }, 3},
      {"save 56", [](dlg_params_t*, dlg_save_params_t* s) { s->size = 56; return dlg_SaveFile(s); }, 3},
      {"save 44", [](dlg_params_t*, dlg_save_params_t* s) { s->size = 44; return dlg_SaveFile(s); }, 3},
  };
  for (const block_case& c : cases) {
    calls().clear();
    dlg_params_t open = open_;
    dlg_save_params_t save = save_;
    // Each bad block returns 0 and sets its code before any dialog is created: 2 for a null block
    // and 3 for a block below its size.
    EXPECT_EQ(c.call(&open, &save), 0) << c.what;
    EXPECT_EQ(last_error(), c.code) << c.what;
    EXPECT_TRUE(calls().empty()) << c.what;
    EXPECT_EQ(open.result, untouched_result);
    EXPECT_EQ(save.result, untouched_result);
  }
  // The open dialog does not look at the size; every call clears the code.
  open_.size = 0;
  // A size of 0 still opens the dialog, and the code 3 left by the last case is reset.
  EXPECT_EQ(dlg_OpenFile(&open_), 1);
  EXPECT_EQ(last_error(), 0);
}

TEST_F(CInterface, AllocationRefusesNegativeAndOversizedRequests) {
  // A zero count or size still gives a buffer. Negative values, and products above INT_MAX such as
  // 65536 × 32768 = 2^31, give null and code 1.
  const struct {
    int count, size;
    bool expect_buffer;
  } cases[] = {{0, 4, true},       {4, 0, true},          {2, 8, true},          {-1, 4, false},
               {4, -1, false},     {65536, 32768, false}, {2, 1 << 30, false},   {INT_MAX, 2, false},
               {-2, -3, false}};
  for (const auto& c : cases) {
    // Set to 9 first, so each case shows that the call writes the code itself.
    dlg_SetLastError(9);
    void* p = dlg_AllocateMemory(c.count, c.size);
    const bool expect_buffer = c.expect_buffer;
    EXPECT_EQ(p != nullptr, expect_buffer) << c.count << " x " << c.size;
    EXPECT_EQ(last_error(), expect_buffer ? 0 : 1) << c.count << " x " << c.size;
    dlg_FreeMemory(p);
  }
}

TEST_F(CInterface, LongMessagesAreKeptCut) {
  dialogs_api::store_error_message(grenwick::windows::windows_error(std::string(300, 'm').c_str()));
  // The stored message keeps 249 of the 300 characters.
  EXPECT_EQ(message(), std::string(249, 'm'));
}

TEST_F(CInterface, HolderKeepsTheApartmentAcrossDialogs) {
  ASSERT_EQ(dlg_Initialize(0), 1);
  ASSERT_EQ(dlg_Initialize(0), 1);  // replaces the holder without leaving
  // The second call replaced the first holder, so only one instance exists.
  EXPECT_EQ(grenwick::windows::com::com_class::count(), 1u);
  ASSERT_EQ(dlg_OpenFile(&open_), 1);
  // Still inside the single-threaded apartment: the other model clashes.
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
  dlg_Uninitialize();
  // dlg_Uninitialize releases the holder, and the apartment is left.
  EXPECT_EQ(grenwick::windows::com::com_class::count(), 0u);
  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);  // left for good
  CoUninitialize();
}

TEST_F(CInterface, ApartmentClashIsReportedAndNeverCountedDown) {
  // EXPECT_EXIT runs the block in a child process, so entering the multithreaded apartment does
  // not affect the test thread; a single exit code carries every check.
  EXPECT_EXIT(
      {
        bool ok = CoInitializeEx(nullptr, COINIT_MULTITHREADED) == S_OK;
        dlg_params_t open = open_;
        ok = ok && dlg_OpenFile(&open) == 0 && last_error() == 0 && open.result == untouched_result;
        ok = ok && message() ==
                       "A previous call to CoInitializeEx specified a different concurrency model for the "
                       "calling thread.";
        ok = ok && grenwick::windows::com::com_class::count() == 1;
        // The counter stays up: later dialogs enter no apartment of their own.
        CoUninitialize();
        ok = ok && dlg_OpenFile(&open) == 0 && message() == "an com-error has occurred: HRESULT = 0x800401F0";
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
