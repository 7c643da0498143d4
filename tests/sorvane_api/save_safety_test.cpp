// Saves as a host program sees them: its signal handling untouched, and a
// text written only when the library's own loader reads it back the same.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <sorvane.h>

#include <filesystem>
#include <string>

#include "support/files.h"
#include "support/run_program.h"
#include "support/sanitizer.h"
#include "support/temp_dir.h"

namespace {

using test_support::read_file;
using test_support::write_file;

// A Python host through ctypes, in a process of its own: no earlier save has
// touched its signals.
TEST(SorvaneSaveSafety, TheHostsSignalHandlingStaysItsOwn) {
  if (TEST_SHADOW_SANITIZER) GTEST_SKIP() << "plain Python cannot load a library built with sanitizers";
  Dl_info info{};
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&sorvane_save), &info), 0);
  test_support::temp_dir dir;
  const test_support::program_result r = test_support::run_program(
      {"/usr/bin/python3", std::string(TEST_SCRIPTS_DIR) + "/signal_host.py", info.dli_fname, dir.path()});
  EXPECT_EQ(r.exit_code, 0) << r.out;
}

// Stored texts as the raw setters take them. loads: whether the reader takes
// them between quotes; converts: whether they are UTF-8 that UTF-7 and UTF-16
// can carry (other bytes load back only from UTF-8 files). Raw quotes and a
// final lone backslash are left out: the writer escapes those on purpose.
const struct {
  const char* text;
  bool loads, converts;
} stored_texts[] = {
    {R"(\x80)", false, true},
    {R"(\xZZ)", false, true},
    {R"(ab\x)", false, true},
    {R"(\X9f)", false, true},
    {R"(\x)", false, true},
    {R"(\\\xff)", false, true},  // an escaped backslash, then \xff
    {R"(a\x7g)", true, true},
    {R"(\x7f\x7\x0)", true, true},
    {R"(\\x80)", true, true},  // an escaped backslash, then plain text
    {R"(\x41\u00e9\n\/\"\\)", true, true},
    {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", true, true},
    {"", true, true},
    {"\xFF", true, false},
    {"a\xC3", true, false},
    {"\xED\xA0\x80", true, false},  // a surrogate's code
};

struct save_form {
  int encoding;  // -1: binary
  int compact;
};
const save_form save_forms[] = {{0, 0}, {1, 1}, {2, 0}, {2, 1}, {3, 0}, {4, 1}, {-1, 0}};

void save(const sorvane_node* doc, const std::string& path, const save_form& form) {
  if (form.encoding < 0)
    sorvane_save_bin_2(doc, path.c_str());
  else
    sorvane_save_2(doc, path.c_str(), form.encoding, form.compact);
}

sorvane_node* load(const std::string& path, const save_form& form) {
  return form.encoding < 0 ? sorvane_load_bin_2(path.c_str()) : sorvane_load_2(path.c_str());
}

std::string string_of(sorvane_node* n) {
  char* text = nullptr;
  const std::string value = sorvane_node_get_string(n, &text, "(none)");
  sorvane_free(text);
  return value;
}

// Every writer against its own reader, for the text as a value and as a
// name, set through the raw setter and loaded from a binary document: a
// save writes what loads back the same or fails with -1, the old file kept.
TEST(SorvaneSaveSafety, EveryWriterWritesOnlyWhatItsReaderTakes) {
  test_support::temp_dir dir;
  const std::string bin = dir / "set.bin";
  for (const auto& c : stored_texts) {
    for (bool as_name : {false, true}) {
      SCOPED_TRACE(std::string(c.text) + (as_name ? " as a name" : " as a value"));
      sorvane_node* set = sorvane_create_root();
      sorvane_node_add_string(set, as_name ? c.text : "k", as_name ? "v" : c.text);
      ASSERT_EQ(sorvane_last_error(), SORVANE_ERROR_NONE);
      sorvane_save_bin_2(set, bin.c_str());
      sorvane_node* from_binary = sorvane_load_bin_2(bin.c_str());
      ASSERT_NE(from_binary, nullptr);
      for (sorvane_node* doc : {set, from_binary}) {
        for (const save_form& form : save_forms) {
          SCOPED_TRACE("encoding " + std::to_string(form.encoding) + (doc == set ? " set" : " from binary"));
          const std::string path = dir / "doc";
          write_file(path, "old");
          save(doc, path, form);
          const bool as_bytes = form.encoding < 0 || form.encoding == SORVANE_ENCODING_ANSI ||
                                form.encoding == SORVANE_ENCODING_UTF8;
          const bool must_load = form.encoding < 0 || (c.loads && (c.converts || as_bytes));
          if (!must_load) {
            EXPECT_EQ(sorvane_last_error(), SORVANE_ERROR_UNKNOWN);
            EXPECT_EQ(read_file(path), "old");
            continue;
          }
          ASSERT_EQ(sorvane_last_error(), SORVANE_ERROR_NONE);
          sorvane_node* back = load(path, form);
          ASSERT_NE(back, nullptr) << sorvane_get_last_error_message();
          sorvane_node* member = sorvane_node_at(back, 0);
          EXPECT_STREQ(sorvane_node_get_name(member), as_name ? c.text : "k");
          EXPECT_EQ(string_of(member), as_name ? "v" : c.text);
          sorvane_destroy(back);
        }
      }
      sorvane_destroy(from_binary);
      sorvane_destroy(set);
    }
  }
  EXPECT_EQ(test_support::folder_entries(dir.path()).size(), std::string("set.bin;doc;").size());
}

// A document read from text skips the writer's escape check only while
// every text in it is one the reader took: one raw text set afterwards, as a
// name or as a value, brings the check back.
TEST(SorvaneSaveSafety, ARawTextSetInALoadedDocumentIsStillChecked) {
  test_support::temp_dir dir;
  const std::string source = dir / "source.json";
  const std::string path = dir / "doc.json";
  write_file(source, R"({"a":"\x41","b":1})");
  for (bool as_name : {false, true}) {
    sorvane_node* doc = sorvane_load_2(source.c_str());
    ASSERT_NE(doc, nullptr) << sorvane_get_last_error_message();
    sorvane_save_2(doc, path.c_str(), SORVANE_ENCODING_UTF8, 1);
    ASSERT_EQ(sorvane_last_error(), SORVANE_ERROR_NONE);
    sorvane_node* b = sorvane_node_at(doc, 1);
    if (as_name)
      sorvane_node_set_name(b, R"(\x80)");
    else
      sorvane_node_set_string(b, R"(\x80)");
    write_file(path, "old");
    sorvane_save_2(doc, path.c_str(), SORVANE_ENCODING_UTF8, 1);
    EXPECT_EQ(sorvane_last_error(), SORVANE_ERROR_UNKNOWN) << (as_name ? "as a name" : "as a value");
    EXPECT_EQ(read_file(path), "old");
    sorvane_destroy(doc);
  }
}

// A looping link fails the save and stays, from the text and the binary
// writer alike.
TEST(SorvaneSaveSafety, ALoopingLinkFailsTheSaveAndStays) {
  test_support::temp_dir dir;
  sorvane_node* doc = sorvane_create_root();
  const std::string loop = dir / "loop.json";
  ASSERT_EQ(symlink("loop.json", loop.c_str()), 0);
  for (const save_form& form : {save_form{1, 1}, save_form{3, 0}, save_form{-1, 0}}) {
    save(doc, loop, form);
    EXPECT_EQ(sorvane_last_error(), SORVANE_ERROR_UNKNOWN) << form.encoding;
    EXPECT_TRUE(std::filesystem::is_symlink(loop)) << form.encoding;
  }
  sorvane_destroy(doc);
  std::error_code error;
  EXPECT_EQ(std::filesystem::read_symlink(loop, error), "loop.json");
  EXPECT_EQ(test_support::folder_entries(dir.path()), "loop.json;");
}

// A file with two names gets the document under both.
TEST(SorvaneSaveSafety, AFileWithTwoNamesGetsTheDocumentUnderBoth) {
  test_support::temp_dir dir;
  sorvane_node* doc = sorvane_create_root();
  sorvane_node_add_integer(doc, "a", 1, 0);
  const std::string first = dir / "a.json", second = dir / "b.json";
  for (const save_form& form : {save_form{1, 1}, save_form{-1, 0}}) {
    write_file(first, "old");
    std::filesystem::remove(second);
    ASSERT_EQ(link(first.c_str(), second.c_str()), 0);
    save(doc, first, form);
    EXPECT_EQ(sorvane_last_error(), SORVANE_ERROR_NONE);
    EXPECT_NE(read_file(second), "old");
    EXPECT_EQ(read_file(second), read_file(first));
    sorvane_node* back = load(second, form);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(sorvane_node_get_integer(sorvane_node_at(back, 0), 0), 1);
    sorvane_destroy(back);
  }
  sorvane_destroy(doc);
  EXPECT_EQ(test_support::folder_entries(dir.path()).size(), std::string("a.json;b.json;").size());
}

}  // namespace
