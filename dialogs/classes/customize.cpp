/*
 * Wraps the dialog's customisation interface so that extra controls can be added before it is
 * shown. Every add draws a fresh id from the shared counter, and dlg_combo_box keeps the item ids
 * it was given, in position order, so a selection can be turned into an index and back. Each call
 * checks valid() first: without the interface, adds return 0 and getters return their fallback.
 * Failed adds throw through check_hresult, while setting a selection ignores its HRESULT.
 */
#include "dialogs/classes/customize.h"

namespace windows::dialogs {

using grenwick::windows::check_hresult;

dlg_customize::~dlg_customize() { customize_.reset(nullptr); }

std::uint32_t dlg_customize::start_visual_group(const std::wstring& label) {
  if (!valid()) return 0;
  // The id is drawn before the call, so a failed StartVisualGroup still uses up a number; ids stay
  // unique but need not be contiguous.
  const std::uint32_t id = next_id();
  check_hresult(customize_.get()->StartVisualGroup(id, label.c_str()));
  return id;
}

void dlg_customize::end_visual_group() {
  if (valid()) check_hresult(customize_.get()->EndVisualGroup());
}

std::uint32_t dlg_customize::add_combo_box() {
  if (!valid()) return 0;
  const std::uint32_t id = next_id();
  check_hresult(customize_.get()->AddComboBox(id));
  return id;
}

std::uint32_t dlg_customize::add_control_item(std::uint32_t control, const std::wstring& text) {
  if (!valid()) return 0;
  const std::uint32_t id = next_id();
  check_hresult(customize_.get()->AddControlItem(control, id, text.c_str()));
  return id;
}

void dlg_customize::set_selected_control_item(std::uint32_t control, std::uint32_t item) {
  // The HRESULT is dropped, so a selection the dialog refuses raises nothing.
  if (valid()) (void)customize_.get()->SetSelectedControlItem(control, item);
}

std::uint32_t dlg_customize::get_selected_control_item(std::uint32_t control, std::uint32_t fallback) {
  DWORD item = 0;
  // dlg_combo_box passes 0 as the fallback, which no id can equal because the counter starts at 1.
  if (!valid() || FAILED(customize_.get()->GetSelectedControlItem(control, &item))) return fallback;
  return item;
}

dlg_combo_box::dlg_combo_box(dlg_customize* customize) : customize_(customize) {
  // Without customisation, or when add_combo_box answers 0, id_ stays 0 and every later call does
  // nothing.
  if (customize_ != nullptr) id_ = customize_->add_combo_box();
}

void dlg_combo_box::add_item(const std::wstring& text) {
  if (customize_ == nullptr || id_ == 0) return;
  // An item's position in items_ is its 0-based index: in the save dialog, group 1 and combo 2
  // come first, so three items get ids 3, 4 and 5.
  items_.push_back(customize_->add_control_item(id_, text));
}

void dlg_combo_box::select(unsigned index) {
  if (customize_ == nullptr || id_ == 0 || index >= items_.size()) return;
  customize_->set_selected_control_item(id_, items_[index]);
}

int dlg_combo_box::get_selected_index() const {
  if (customize_ == nullptr || id_ == 0) return -1;
  // The selected id is mapped back to its position: with ids 3, 4 and 5, a selected 4 gives 1, and
  // no match (the fallback 0 included) gives -1.
  const std::uint32_t selected = customize_->get_selected_control_item(id_, 0);
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (items_[i] == selected) return static_cast<int>(i);
  return -1;
}

}  // namespace windows::dialogs
