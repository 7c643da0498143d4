// Extra controls on a dialog: the customisation part with its identifier
// counter (group, combo box and items all draw from it, starting at 1), the
// customised dialog, and one combo box.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dialogs/classes/file_dlg.h"
#include "grenwick/windows/windows_error.h"

namespace windows::dialogs {

class dlg_customize : private grenwick::not_copyable {
 public:
  template <class I>
  explicit dlg_customize(const com_ptr<I>& dialog) {
    grenwick::windows::check_hresult(dialog.query_interface(customize_));
  }
  ~dlg_customize();

  bool valid() const { return !customize_.empty(); }
  std::uint32_t next_id() { return ++counter_; }
  std::uint32_t start_visual_group(const std::wstring& label);
  void end_visual_group();
  std::uint32_t add_combo_box();
  std::uint32_t add_control_item(std::uint32_t control, const std::wstring& text);
  void set_selected_control_item(std::uint32_t control, std::uint32_t item);
  std::uint32_t get_selected_control_item(std::uint32_t control, std::uint32_t fallback);

 private:
  com_ptr<IFileDialogCustomize> customize_;
  std::uint32_t counter_ = 0;
};

// A dialog with its customisation part; the part goes first on destruction.
template <class T>
class custom_file_dlg : public T, public dlg_customize {
 public:
  custom_file_dlg() : T(), dlg_customize(T::specialised()) {}
};
using custom_file_save_dlg = custom_file_dlg<file_save_dlg>;

// Must not outlive its dlg_customize; removes nothing from the dialog.
class dlg_combo_box : private grenwick::not_copyable {
 public:
  explicit dlg_combo_box(dlg_customize* customize);

  void add_item(const std::wstring& text);
  // An index past the items selects nothing.
  void select(unsigned index);
  // 0-based position of the selected item, -1 for none.
  int get_selected_index() const;

 private:
  dlg_customize* customize_;
  std::uint32_t id_ = 0;
  std::vector<std::uint32_t> items_;  // item ids, by position
};

}  // namespace windows::dialogs
