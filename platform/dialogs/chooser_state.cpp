/*
 * Holds the file dialog rules that need no toolkit: option defaults, the action a state shows, the
 * must-exist and replace checks against the disk, type patterns and their matching, the default
 * extension, mnemonic labels and the bookkeeping of the extra controls. The dialog object fills
 * chooser_state through these rules, and show_chooser reads it back. The disk checks use stat, so
 * each answer reflects the disk at the moment of the call.
 */
#include "dialogs/chooser_state.h"

#include <sys/stat.h>

#include <algorithm>

namespace platform::dialogs {

DWORD default_options(chooser_kind kind) {
  return kind == chooser_kind::open
             ? FOS_PATHMUSTEXIST | FOS_FILEMUSTEXIST | FOS_NOCHANGEDIR
             : FOS_OVERWRITEPROMPT | FOS_NOREADONLYRETURN | FOS_PATHMUSTEXIST | FOS_NOCHANGEDIR;
}

chooser_action action_of(const chooser_state& state) {
  // FOS_PICKFOLDERS wins over the kind, so a save dialog told it also picks a folder.
  if ((state.options & FOS_PICKFOLDERS) != 0) return chooser_action::pick_folder;
  return state.kind == chooser_kind::save ? chooser_action::save_file : chooser_action::open_file;
}

namespace {

bool exists(const std::string& path, bool folder) {
  struct stat st;
  // With folder false, any existing entry counts, a directory included.
  return ::stat(path.c_str(), &st) == 0 && (!folder || S_ISDIR(st.st_mode));
}

}  // namespace

std::optional<missing_entry> missing_entry_of(const chooser_state& state, const std::string& path) {
  const bool folder = action_of(state) == chooser_action::pick_folder;
  // The file check comes first, so when both the entry and its folder are missing, the entry is
  // the one reported.
  if ((state.options & FOS_FILEMUSTEXIST) != 0 && !exists(path, folder)) return missing_entry{path, folder};
  if ((state.options & FOS_PATHMUSTEXIST) != 0) {
    const std::size_t slash = path.rfind('/');
    // The folder is everything before the last slash: "/home/a/x.txt" checks "/home/a", while "/x"
    // and a name with no slash check "/".
    const std::string parent = slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
    if (!exists(parent, true)) return missing_entry{parent, true};
  }
  return std::nullopt;
}

bool asks_replace(const chooser_state& state, const std::string& path) {
  return action_of(state) == chooser_action::save_file && (state.options & FOS_OVERWRITEPROMPT) != 0 &&
         exists(path, false);
}

std::vector<std::string> split_patterns(const std::string& list) {
  std::vector<std::string> patterns;
  std::size_t start = 0;
  // Running up to size() inclusive visits the piece after the last ';': "*.txt; *.log;" gives
  // "*.txt" and "*.log", and the empty tail is dropped.
  while (start <= list.size()) {
    std::size_t end = list.find(';', start);
    if (end == std::string::npos) end = list.size();
    std::string one = list.substr(start, end - start);
    one.erase(0, one.find_first_not_of(" \t"));
    one.erase(one.find_last_not_of(" \t") + 1);
    // "*.*" means every file, also one without a dot, as on Windows.
    if (one == "*.*") one = "*";
    if (!one.empty()) patterns.push_back(one);
    start = end + 1;
  }
  return patterns;
}

namespace {

// ASCII folding; the toolkit part case-folds other letters of both sides
// before it asks.
char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Byte-wise glob: '*' any run, '?' one byte of an ASCII name or one whole
// UTF-8 sequence.
bool glob(const char* p, const char* n) {
  // star and resume remember the last '*' and the name position where its match began. On a
  // mismatch the '*' takes one more byte and matching restarts after it, so "*.txt" against
  // "a.b.txt" retries at each '.' until ".txt" lines up with the end.
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*n) {
    if (*p == '?') {
      ++p;
      ++n;
      while ((static_cast<unsigned char>(*n) & 0xC0) == 0x80) ++n;
    } else if (*p == '*') {
      star = p++;
      resume = n;
    } else if (fold(*p) == fold(*n)) {
      ++p;
      ++n;
    } else if (star) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (*p == '*') ++p;
  // Trailing stars were skipped above, so "a*" matches "a", and an empty pattern matches only an
  // empty name.
  return *p == '\0';
}

}  // namespace

bool pattern_matches(const std::string& pattern, const std::string& name) {
  return glob(pattern.c_str(), name.c_str());
}

std::string with_default_extension(const std::string& path, const std::string& extension) {
  if (extension.empty() || extension.find_first_of("*?") != std::string::npos) return path;
  const std::size_t slash = path.rfind('/');
  const std::string last = path.substr(slash == std::string::npos ? 0 : slash + 1);
  // "/dir/report" with "txt" gives "/dir/report.txt", while "/dir/report.old" and a path ending in
  // '/' stay as they are.
  if (last.empty() || last.find('.') != std::string::npos) return path;
  return path + "." + extension;
}

// "&Encoding_A" becomes "_Encoding__A", and a lone '&' at the very end is kept as written.
std::string mnemonic_label(const std::string& label) {
  std::string out;
  for (std::size_t i = 0; i < label.size(); ++i) {
    if (label[i] == '_') {
      out += "__";
    } else if (label[i] == '&' && i + 1 < label.size()) {
      out += label[i + 1] == '&' ? "&" : "_";
      if (label[i + 1] == '&') ++i;
    } else {
      out += label[i];
    }
  }
  return out;
}

bool custom_controls::id_used(DWORD id) const {
  return std::find(used_ids_.begin(), used_ids_.end(), id) != used_ids_.end();
}

combo_box* custom_controls::find(DWORD control) {
  for (combo_box& c : combos_)
    if (c.id == control) return &c;
  return nullptr;
}

HRESULT custom_controls::start_group(DWORD id, const std::string& label) {
  if (in_group_) return E_UNEXPECTED;  // groups do not nest
  if (id_used(id)) return E_INVALIDARG;
  // Group ids and combo box ids share one list and are never released, so an id taken by any group
  // or box is refused later, even after its group has ended.
  used_ids_.push_back(id);
  in_group_ = true;
  group_label_ = label;
  return S_OK;
}

HRESULT custom_controls::end_group() {
  if (!in_group_) return E_UNEXPECTED;
  in_group_ = false;
  group_label_.clear();
  return S_OK;
}

HRESULT custom_controls::add_combo_box(DWORD id) {
  if (id_used(id)) return E_INVALIDARG;
  used_ids_.push_back(id);
  combo_box c;
  c.id = id;
  // The box keeps the label of the group open when it is added; a box added outside any group gets
  // an empty label.
  c.label = group_label_;
  combos_.push_back(std::move(c));
  return S_OK;
}

HRESULT custom_controls::add_item(DWORD control, DWORD item, const std::string& label) {
  combo_box* c = find(control);
  if (c == nullptr) return E_INVALIDARG;
  for (const auto& existing : c->items)
    if (existing.first == item) return E_INVALIDARG;
  // Item ids need to be unique only within their own combo box.
  c->items.emplace_back(item, label);
  return S_OK;
}

HRESULT custom_controls::select(DWORD control, DWORD item) {
  combo_box* c = find(control);
  if (c == nullptr) return E_INVALIDARG;
  for (const auto& existing : c->items) {
    if (existing.first == item) {
      c->selected = item;
      c->has_selection = true;
      return S_OK;
    }
  }
  return E_INVALIDARG;
}

HRESULT custom_controls::selected(DWORD control, DWORD& item) const {
  for (const combo_box& c : combos_) {
    if (c.id != control) continue;
    // A known box with nothing selected gives E_FAIL, and an unknown id gives E_INVALIDARG.
    if (!c.has_selection) return E_FAIL;
    item = c.selected;
    return S_OK;
  }
  return E_INVALIDARG;
}

}  // namespace platform::dialogs
