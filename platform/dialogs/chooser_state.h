// What a file dialog object has been told before it is shown, and the rules
// that need no toolkit: option defaults, type patterns, the default
// extension and the extra controls.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_dialog.h"

namespace platform::dialogs {

enum class chooser_kind { open, save };

// Options a new dialog starts with, as on Windows.
DWORD default_options(chooser_kind kind);

struct file_type {
  std::string name;                   // UTF-8, shown in the type list
  std::vector<std::string> patterns;  // split at ';', blanks trimmed
};
std::vector<std::string> split_patterns(const std::string& list);
// Whether a name matches a pattern (* and ?), without regard to case.
bool pattern_matches(const std::string& pattern, const std::string& name);

// The path with ".extension" appended when its last segment holds no dot;
// an empty extension or one holding a wildcard is never appended.
std::string with_default_extension(const std::string& path, const std::string& extension);

// A control label as the toolkit writes it: "&x" marks the mnemonic as on
// Windows ("&&" is a literal "&"), and the toolkit's own "_" stays literal.
std::string mnemonic_label(const std::string& label);

struct combo_box {
  DWORD id = 0;
  std::string label;  // of the visual group it was added in
  std::vector<std::pair<DWORD, std::string>> items;
  DWORD selected = 0;
  bool has_selection = false;
};

// The extra controls: visual groups label the combo boxes added in them.
class custom_controls {
 public:
  HRESULT start_group(DWORD id, const std::string& label);
  HRESULT end_group();
  HRESULT add_combo_box(DWORD id);
  HRESULT add_item(DWORD control, DWORD item, const std::string& label);
  HRESULT select(DWORD control, DWORD item);
  HRESULT selected(DWORD control, DWORD& item) const;
  std::vector<combo_box>& combo_boxes() { return combos_; }
  const std::vector<combo_box>& combo_boxes() const { return combos_; }

 private:
  bool id_used(DWORD id) const;
  combo_box* find(DWORD control);

  std::vector<DWORD> used_ids_;
  std::vector<combo_box> combos_;
  bool in_group_ = false;
  std::string group_label_;
};

struct chooser_state;

// What the chooser on screen does: a dialog of either kind told
// FOS_PICKFOLDERS picks a folder.
enum class chooser_action { open_file, save_file, pick_folder };
chooser_action action_of(const chooser_state& state);

// An entry the must-exist options require and the disk lacks.
struct missing_entry {
  std::string path;
  bool folder;  // a folder was required
};
// FOS_FILEMUSTEXIST: the chosen entry exists (a folder, when folders are
// picked); FOS_PATHMUSTEXIST: the folder holding it exists. `path` is the
// chosen local path.
std::optional<missing_entry> missing_entry_of(const chooser_state& state, const std::string& path);

// Whether confirming `path` needs the replace question first: only a file
// that a save dialog with FOS_OVERWRITEPROMPT would replace. A folder is
// chosen, never replaced.
bool asks_replace(const chooser_state& state, const std::string& path);

struct chooser_state {
  explicit chooser_state(chooser_kind k) : kind(k), options(default_options(k)) {}

  chooser_kind kind;
  DWORD options;
  std::vector<file_type> types;
  UINT type_index = 0;  // 1-based; 0 before any types are set
  std::string default_extension;
  std::string folder;  // local path; empty: the toolkit's choice
  custom_controls controls;
  std::string result;  // local path of the last confirmed choice
  bool has_result = false;
};

}  // namespace platform::dialogs
