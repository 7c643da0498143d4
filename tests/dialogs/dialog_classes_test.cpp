// The dialog classes on their own: option numbering, name kinds, options,
// file types, folders and the combo box, over the recording stand-in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/classes/customize.h"
#include "dialogs/classes/options.h"
#include "support/recording_dialog.h"

namespace {

using namespace windows::dialogs;
using dialog_test::calls;
using dialog_test::script;

// Library bit i and the dialog flag it stands for: the FOS flags in
// ascending order.
const std::uint32_t fos_in_order[] = {
    0x2,      0x4,      0x8,      0x20,      0x40,       0x80,       0x100,      0x200,
    0x800,    0x1000,   0x2000,   0x4000,    0x8000,     0x10000,    0x20000,    0x40000,
    0x100000, 0x200000, 0x2000000, 0x10000000, 0x20000000, 0x40000000, 0x80000000};

TEST(Options, TwentyThreePairsMapBothWaysAndNothingElse) {
  std::uint32_t all_flags = 0;
  for (unsigned bit = 0; bit < 23; ++bit) {
    EXPECT_EQ(to_fos_options(1u << bit), fos_in_order[bit]) << bit;
    EXPECT_EQ(from_fos_options(fos_in_order[bit]), 1u << bit) << bit;
    all_flags |= fos_in_order[bit];
  }
  EXPECT_EQ(to_fos_options(0x7FFFFF), all_flags);
  EXPECT_EQ(from_fos_options(all_flags), 0x7FFFFFu);
  EXPECT_EQ(to_fos_options(0xFF800000u), 0u);          // bits past the table
  EXPECT_EQ(from_fos_options(~all_flags), 0u);         // flags without a bit
  EXPECT_EQ(from_fos_options(to_fos_options(0x123456)), 0x123456u);
}

// Name form n indexes the ten SIGDN values listed here, and to_name_form must invert to_sigdn for
// each of them. A form past the list, such as 10 or 0xFFFFFFFF, falls back to SIGDN_NORMALDISPLAY,
// which is also the value of form 0.
TEST(Options, NameFormsFollowTheShellOrder) {
  const SIGDN expected[] = {SIGDN_NORMALDISPLAY,         SIGDN_PARENTRELATIVEPARSING,
                            SIGDN_DESKTOPABSOLUTEPARSING, SIGDN_PARENTRELATIVEEDITING,
                            SIGDN_DESKTOPABSOLUTEEDITING, SIGDN_FILESYSPATH,
                            SIGDN_URL,                    SIGDN_PARENTRELATIVEFORADDRESSBAR,
                            SIGDN_PARENTRELATIVE,         SIGDN_PARENTRELATIVEFORUI};
  for (unsigned form = 0; form < 10; ++form) {
    EXPECT_EQ(to_sigdn(form), expected[form]) << form;
    EXPECT_EQ(to_name_form(expected[form]), form);
  }
  EXPECT_EQ(to_sigdn(10), SIGDN_NORMALDISPLAY);
  EXPECT_EQ(to_sigdn(0xFFFFFFFFu), SIGDN_NORMALDISPLAY);
}

// Every test of this fixture keeps a recorder_installed member alive for its whole run. Each
// expected log below begins with the dialog's own creation.
class Classes : public ::testing::Test {
 protected:
  dialog_test::recorder_installed recorder_;
};

// set_options returns the options held before the call: 0 at first, then 0x9 after 0x8|0x1 was
// set. Passing true clears 0x1 and leaves library bit 0x8, which is table index 3, so the dialog
// receives flag 0x20. That is why "SetOptions 0x20" must appear in the log. option() reads last,
// so GetOptions is the final recorded call.
TEST_F(Classes, OptionsAnswerTheOldValueAndModesOtherThanSetAndClearChangeNothing) {
  file_open_dlg dialog;
  EXPECT_EQ(dialog.set_options(0x8 | 0x1, false), 0u);
  EXPECT_EQ(dialog.get_options(), 0x9u);
  EXPECT_EQ(dialog.set_options(0x1, true), 0x9u);
  EXPECT_TRUE(dialog.option(0x8, 2));   // unchanged, and set
  EXPECT_FALSE(dialog.option(0x8, 1));  // cleared
  EXPECT_TRUE(dialog.option(0x8, 0));
  EXPECT_EQ(calls().back(), "GetOptions");
  EXPECT_NE(std::find(calls().begin(), calls().end(), "SetOptions 0x20"), calls().end());
}

// An empty list makes the save dialog offer one "All Files" entry with spec *.*. The log holds
// only the creation and two SetFileTypes calls, so neither index 3 nor index 0 led to a recorded
// call of its own.
TEST_F(Classes, EmptyTypeListOffersAllFilesWithoutIndex) {
  file_save_dlg dialog;
  dialog.set_file_types({}, 3);
  dialog.set_file_types({file_type(L"Text", L"*.txt")}, 0);
  EXPECT_EQ(calls(), (std::vector<std::string>{"create save", "SetFileTypes 1 All Files=*.*", "SetFileTypes 1 Text=*.txt"}));
}

// Neither an empty path nor one naming no existing folder reaches the dialog: the log stays at the
// creation alone.
TEST_F(Classes, FolderThatCannotBeParsedIsSkipped) {
  file_open_dlg dialog;
  dialog.set_folder(L"");
  dialog.set_folder(L"/no/such/folder/anywhere");
  EXPECT_EQ(calls(), std::vector<std::string>{"create open"});
}

// show maps the scripted result to a code. S_OK gives 0, and HRESULT_FROM_WIN32(1223) gives 1.
// Every other listed result gives 3, including S_FALSE even though it counts as success.
TEST_F(Classes, ShowTurnsResultsIntoCodes) {
  const struct {
    HRESULT hr;
    int code;
  } cases[] = {{S_OK, 0}, {HRESULT_FROM_WIN32(1223), 1}, {E_FAIL, 3}, {S_FALSE, 3}, {E_ABORT, 3}};
  file_open_dlg dialog;
  for (const auto& c : cases) {
    script().show = c.hr;
    EXPECT_EQ(dialog.show(nullptr), c.code) << c.hr;
  }
}

// Kind 7 is cast in from outside dialog_kind's named values, so construction must throw
// hresult_error. A com_class::count() of 0 afterwards shows that the failed construction left no
// apartment entry open.
TEST_F(Classes, UnknownKindFailsToCreateAndLeavesTheApartment) {
  try {
    file_dlg dialog(static_cast<dialog_kind>(7));
    FAIL() << "created";
  } catch (const grenwick::windows::hresult_error& e) {
    EXPECT_STREQ(e.what(), "an com-error has occurred: HRESULT = 0x80040154");
  }
  EXPECT_EQ(grenwick::windows::com::com_class::count(), 0u);
}

TEST_F(Classes, ComboBoxIdsSelectionAndFallbacks) {
  custom_file_save_dlg dialog;
  // Each next_id() call appears to advance one counter. The test takes 1 here, so the box gets 2
  // and its two items get 3 and 4, the ids seen in the log.
  EXPECT_EQ(dialog.next_id(), 1u);
  dlg_combo_box combo(&dialog);
  combo.add_item(L"a");
  combo.add_item(L"b");
  combo.select(2);  // one past the items: nothing
  EXPECT_EQ(combo.get_selected_index(), -1);
  // Index 1 is the second item, id 4, so the log shows "SetSelectedControlItem 2 4". Reading back
  // turns id 4 into index 1 again.
  combo.select(1);
  EXPECT_EQ(combo.get_selected_index(), 1);
  script().user_picks = true;
  script().pick = 99;  // an id that is no item of this box
  // The select(2) before gave only a GetSelectedControlItem call and no SetSelectedControlItem, so
  // an out-of-range index is dropped before reaching the dialog.
  EXPECT_EQ(combo.get_selected_index(), -1);
  const std::vector<std::string> expected = {"create save", "AddComboBox 2", "AddControlItem 2 3 a",
                                             "AddControlItem 2 4 b", "GetSelectedControlItem 2",
                                             "SetSelectedControlItem 2 4", "GetSelectedControlItem 2",
                                             "GetSelectedControlItem 2"};
  EXPECT_EQ(calls(), expected);

  // A box built with no dialog records nothing. The log length stays that of the expected list,
  // and reads give -1.
  dlg_combo_box detached(nullptr);
  detached.add_item(L"x");
  detached.select(0);
  EXPECT_EQ(detached.get_selected_index(), -1);
  EXPECT_EQ(calls().size(), expected.size());
}

}  // namespace
