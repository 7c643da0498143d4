// The toolkit-free rules of the file dialog layer, and the shell items it
// hands out.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <optional>
#include <string>

#include "dialogs/chooser_state.h"
#include "platform/shell_item.h"
#include "platform/text.h"
#include "support/temp_dir.h"

namespace {

using namespace platform::dialogs;

// split_patterns trims the spaces around each piece, drops the empty piece between ";;" and turns
// "*.*" into "*". pattern_matches ignores case and must match the whole name: "?" is one character
// (ü counts as one, though it is two UTF-8 bytes) and "*" is any run, so "*.gz" misses "x.gz.bak".
TEST(ChooserRules, PatternsSplitAtSemicolonsAndMatchWithoutCase) {
  EXPECT_EQ(split_patterns("*.png; *.JPG ;;*.*"), (std::vector<std::string>{"*.png", "*.JPG", "*"}));
  EXPECT_TRUE(split_patterns("").empty());
  const struct {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {{"*.png", "B.PNG", true},  {"*.png", "a.txt", false}, {"*", "README", true},
               {"a?c", "abc", true},     {"a?c", "ac", false},      {"a?c", "aüc", true},
               {"*.tar.gz", "x.tar.gz", true}, {"*.gz", "x.gz.bak", false}, {"*x*", "abxcd", true}};
  for (const auto& c : cases) EXPECT_EQ(pattern_matches(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

// An extension is added only when the last path component has no dot, so the dot in the folder
// "/d.x" does not count and a name starting with a dot gets none. Empty extensions and ones
// holding wildcards such as "*" or "t?t" add nothing.
TEST(ChooserRules, DefaultExtensionOnlyForNamesWithoutOne) {
  const struct {
    const char* path;
    const char* extension;
    const char* result;
  } cases[] = {{"/d/new", "txt", "/d/new.txt"},    {"/d/new.md", "txt", "/d/new.md"},
               {"/d.x/new", "txt", "/d.x/new.txt"}, {"/d/new", "", "/d/new"},
               {"/d/new", "*", "/d/new"},          {"/d/new", "t?t", "/d/new"},
               {"/d/.hidden", "txt", "/d/.hidden"}};
  for (const auto& c : cases) EXPECT_EQ(with_default_extension(c.path, c.extension), c.result) << c.path;
}

// Maps the "&" marker to the toolkit's "_". "&&" becomes a literal "&", an existing "_" is doubled
// so it is not read as a marker, and a trailing lone "&" stays as it is.
TEST(ChooserRules, AmpersandMarksTheMnemonic) {
  EXPECT_EQ(mnemonic_label("&Encoding"), "_Encoding");
  EXPECT_EQ(mnemonic_label("Save && close"), "Save & close");
  EXPECT_EQ(mnemonic_label("snake_case"), "snake__case");
  EXPECT_EQ(mnemonic_label("end&"), "end&");
}

// Open starts by requiring the file itself to exist, while save instead asks before overwriting
// and refuses read-only results.
TEST(ChooserRules, StartsWithTheWindowsOptions) {
  EXPECT_EQ(default_options(chooser_kind::open), FOS_PATHMUSTEXIST | FOS_FILEMUSTEXIST | FOS_NOCHANGEDIR);
  EXPECT_EQ(default_options(chooser_kind::save),
            FOS_OVERWRITEPROMPT | FOS_NOREADONLYRETURN | FOS_PATHMUSTEXIST | FOS_NOCHANGEDIR);
}

// What a confirmed name meets on the disk: scratch holds file.txt and the
// folder sub. `missing` is the entry the options require and lack.
TEST(ChooserRules, MustExistOptionsAndTheReplaceQuestion) {
  test_support::temp_dir scratch;
  // Opening with "w" and closing at once just creates the empty file.txt.
  std::fclose(std::fopen(scratch.file("file.txt").c_str(), "w"));
  ASSERT_EQ(::mkdir(scratch.file("sub").c_str(), 0755), 0);
  constexpr DWORD folders = FOS_PICKFOLDERS;
  const DWORD open = default_options(chooser_kind::open), save = default_options(chooser_kind::save);
  const struct {
    chooser_kind kind;
    DWORD options;
    const char* name;
    chooser_action action;
    const char* missing;  // nullptr: none
    bool missing_folder;
    bool replace;
  } cases[] = {
      {chooser_kind::open, open, "file.txt", chooser_action::open_file, nullptr, false, false},
      {chooser_kind::open, open, "nothere.txt", chooser_action::open_file, "nothere.txt", false, false},
      {chooser_kind::open, open, "nodir/x.txt", chooser_action::open_file, "nodir/x.txt", false, false},
      {chooser_kind::open, FOS_PATHMUSTEXIST, "nothere.txt", chooser_action::open_file, nullptr, false, false},
      {chooser_kind::open, FOS_PATHMUSTEXIST, "nodir/x.txt", chooser_action::open_file, "nodir", true, false},
      {chooser_kind::open, 0, "nodir/x.txt", chooser_action::open_file, nullptr, false, false},
      {chooser_kind::open, open | folders, "sub", chooser_action::pick_folder, nullptr, false, false},
      {chooser_kind::open, open | folders, "nonexistent", chooser_action::pick_folder, "nonexistent", true, false},
      {chooser_kind::open, open | folders, "file.txt", chooser_action::pick_folder, "file.txt", true, false},
      {chooser_kind::save, save, "file.txt", chooser_action::save_file, nullptr, false, true},
      {chooser_kind::save, save, "new.txt", chooser_action::save_file, nullptr, false, false},
      {chooser_kind::save, save, "nodir/new.txt", chooser_action::save_file, "nodir", true, false},
      {chooser_kind::save, save & ~FOS_OVERWRITEPROMPT, "file.txt", chooser_action::save_file, nullptr, false, false},
      // A folder is chosen, never replaced.
      {chooser_kind::save, save | folders, "sub", chooser_action::pick_folder, nullptr, false, false},
  };
  // Each row sets options on a fresh state of its kind. FOS_FILEMUSTEXIST reports the whole path
  // as missing even when the folder is absent, FOS_PATHMUSTEXIST alone reports only a missing
  // parent folder, and no options report nothing. FOS_PICKFOLDERS turns either kind into
  // pick_folder and reports a regular file as a missing folder. Replacing is asked only for an
  // existing file with FOS_OVERWRITEPROMPT.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " options " + std::to_string(c.options));
    chooser_state state(c.kind);
    state.options = c.options;
    const std::string path = scratch.file(c.name);
    EXPECT_EQ(action_of(state), c.action);
    const std::optional<missing_entry> missing = missing_entry_of(state, path);
    ASSERT_EQ(missing.has_value(), c.missing != nullptr);
    if (missing) {
      EXPECT_EQ(missing->path, scratch.file(c.missing));
      EXPECT_EQ(missing->folder, c.missing_folder);
    }
    EXPECT_EQ(asks_replace(state, path), c.replace);
  }
  // The folder holding an entry at the root is the root.
  chooser_state at_root(chooser_kind::open);
  at_root.options = FOS_PATHMUSTEXIST;
  // With FOS_PATHMUSTEXIST alone only the parent is checked, and that parent is "/", which exists,
  // so nothing is reported.
  EXPECT_FALSE(missing_entry_of(at_root, "/no-such-entry-here").has_value());
}

// custom_controls refuses a nested group (E_UNEXPECTED) and an id already in use, including the
// group's id 1. It also refuses a repeated item id in one control, and items or selections for
// unknown controls or items. selected fails with E_FAIL until something is selected. A combo box
// added inside a group takes the group's text as its label.
TEST(ChooserRules, ControlsRefuseReusedIdsAndUnknownTargets) {
  custom_controls c;
  EXPECT_EQ(c.start_group(1, "Kind"), S_OK);
  EXPECT_EQ(c.start_group(9, "nested"), E_UNEXPECTED);
  EXPECT_EQ(c.add_combo_box(1), E_INVALIDARG);
  EXPECT_EQ(c.add_combo_box(2), S_OK);
  EXPECT_EQ(c.end_group(), S_OK);
  EXPECT_EQ(c.add_item(2, 3, "a"), S_OK);
  EXPECT_EQ(c.add_item(2, 3, "again"), E_INVALIDARG);
  EXPECT_EQ(c.add_item(7, 4, "nowhere"), E_INVALIDARG);
  DWORD item = 0;
  EXPECT_EQ(c.selected(2, item), E_FAIL);
  EXPECT_EQ(c.select(2, 4), E_INVALIDARG);
  EXPECT_EQ(c.select(2, 3), S_OK);
  EXPECT_EQ(c.selected(2, item), S_OK);
  EXPECT_EQ(item, 3u);
  EXPECT_EQ(c.combo_boxes().at(0).label, "Kind");
}

// Each test gets its own scratch folder. dir_ must stay declared after scratch_, because members
// initialize in declaration order.
class ShellItems : public ::testing::Test {
 protected:

  // Frees the task-memory name after copying it. A null name, as on failure, gives an empty
  // string, and the HRESULT is passed out only when hr is given.
  static std::wstring name_of(IShellItem* item, SIGDN kind, HRESULT* hr = nullptr) {
    LPWSTR name = nullptr;
    const HRESULT got = item->GetDisplayName(kind, &name);
    if (hr) *hr = got;
    std::wstring text = name ? name : L"";
    CoTaskMemFree(name);
    return text;
  }
  test_support::temp_dir scratch_;
  const std::string dir_ = scratch_.path();
};

TEST_F(ShellItems, NamesOfEachKind) {
  // The name holds a space and a non-ASCII letter, so both path forms and the URI must carry them
  // intact.
  const std::string path = dir_ + "/my file ü.txt";
  std::fclose(std::fopen(path.c_str(), "w"));
  IShellItem* item = nullptr;
  ASSERT_EQ(SHCreateItemFromParsingName(platform::from_utf8(path).c_str(), nullptr, IID_IShellItem,
                                        reinterpret_cast<void**>(&item)),
            S_OK);
  const std::wstring wide = platform::from_utf8(path);
  EXPECT_EQ(name_of(item, SIGDN_FILESYSPATH), wide);
  EXPECT_EQ(name_of(item, SIGDN_DESKTOPABSOLUTEPARSING), wide);
  // All of these kinds must give just the last path component.
  for (SIGDN kind : {SIGDN_NORMALDISPLAY, SIGDN_PARENTRELATIVEPARSING, SIGDN_PARENTRELATIVEEDITING,
                     SIGDN_DESKTOPABSOLUTEEDITING, SIGDN_PARENTRELATIVEFORADDRESSBAR, SIGDN_PARENTRELATIVE,
                     SIGDN_PARENTRELATIVEFORUI})
    EXPECT_EQ(name_of(item, kind), L"my file ü.txt") << std::hex << kind;
  HRESULT hr = S_OK;
  // An undefined SIGDN value must be refused.
  name_of(item, static_cast<SIGDN>(0x12345), &hr);
  EXPECT_EQ(hr, E_INVALIDARG);

  // The URI, read back by Python's own parser.
  const std::string uri = platform::to_utf8(name_of(item, SIGDN_URL));
  // The shell command exits 0 only if the URI is pure ASCII, its scheme is "file" and its
  // percent-decoded path equals the original path.
  const std::string command = "/usr/bin/python3 -c 'import sys; from urllib.parse import urlsplit, unquote; "
                              "u = urlsplit(sys.argv[1]); sys.exit(0 if sys.argv[1].isascii() and u.scheme == "
                              "\"file\" and unquote(u.path) == sys.argv[2] else 1)' '" +
                              uri + "' '" + path + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << uri;
  item->Release();
}

// A path under a missing folder gives the code for 3, and a missing file in an existing folder
// gives the code for 2. item stays null on the failure.
TEST_F(ShellItems, MissingEntriesAndUndecodableNamesFail) {
  IShellItem* item = nullptr;
  const std::wstring missing = platform::from_utf8(dir_ + "/missing/deeper");
  EXPECT_EQ(SHCreateItemFromParsingName(missing.c_str(), nullptr, IID_IShellItem, reinterpret_cast<void**>(&item)),
            HRESULT_FROM_WIN32(3));
  EXPECT_EQ(item, nullptr);
  const std::wstring gone = platform::from_utf8(dir_ + "/gone.txt");
  EXPECT_EQ(SHCreateItemFromParsingName(gone.c_str(), nullptr, IID_IShellItem, reinterpret_cast<void**>(&item)),
            HRESULT_FROM_WIN32(2));

  // create_item_from_native takes raw bytes, so a name containing byte 0xFF, which is not valid
  // UTF-8, still becomes an item. Its file-system path cannot be turned into wide text, so that
  // name comes back empty with the Win32-based code 1113.
  ASSERT_EQ(platform::shell::create_item_from_native(dir_ + "/bad\xff.txt", &item), S_OK);
  HRESULT hr = S_OK;
  EXPECT_EQ(name_of(item, SIGDN_FILESYSPATH, &hr), L"");
  EXPECT_EQ(hr, HRESULT_FROM_WIN32(1113));
  // A URI escapes every byte, so it still has one.
  EXPECT_NE(name_of(item, SIGDN_URL, &hr).find(L"/bad%FF.txt"), std::wstring::npos);
  EXPECT_EQ(hr, S_OK);
  item->Release();
}

}  // namespace
