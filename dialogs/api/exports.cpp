// The exported functions. Each (but dlg_SetLastError) clears the error
// code first and catches every exception at the boundary.
//
// What the header declares is visible; the version script, made from the
// same header, lets nothing else out.
#pragma GCC visibility push(default)
#include "dialogs.h"
#pragma GCC visibility pop

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <new>

#include "dialogs/api/block_text.h"
#include "dialogs/api/file_types.h"
#include "dialogs/api/globals.h"
#include "dialogs/classes/customize.h"
#include "dialogs/classes/options.h"

namespace {

using namespace dialogs_api;
using grenwick::windows::windows_error;
namespace dlg = windows::dialogs;

// The callers' contract on x86-64; the size fields are checked against it.
static_assert(DLG_PARAMS_SIZE == 56 && DLG_SAVE_PARAMS_SIZE == 80 && sizeof(dlg_filter_pair_t) == 16);

// Runs the body of a dialog function on a present block of the right size.
template <class Block, class Body>
int dialog_frame(Block* block, unsigned required_size, Body body) {
  globals().last_error = error_none;
  if (block == nullptr) {
    globals().last_error = error_no_block;
    return 0;
  }
  if (required_size != 0 && block->size != required_size) {
    globals().last_error = error_block_size;
    return 0;
  }
  try {
    return body(*block);
  } catch (const windows_error& e) {
    store_error_message(e);
  } catch (...) {
    globals().last_error = error_unexpected;
  }
  return 0;
}

// Hands the name to the block in a library buffer; false when that failed
// (the error code is then set).
template <class Block>
bool store_result_path(Block& block, const std::wstring& name) {
  const std::u16string units = utf16_from(name);
  const unsigned length = static_cast<unsigned>(std::min<std::size_t>(units.size(), INT_MAX - 1));
  block.path = static_cast<char16_t*>(dlg_AllocateMemory(sizeof(char16_t), static_cast<int>(length + 1)));
  if (block.path == nullptr) return false;
  copy_bounded_wide(units.c_str(), length, block.path);
  return true;
}

template <class Block>
void set_folder(dlg::file_dlg& dialog, const Block& block) {
  if (block.folder != nullptr) dialog.set_folder(wide_from(block.folder));
}

// Shows the dialog; anything but a confirmation reads as a cancel.
template <class Block>
bool confirmed(dlg::file_dlg& dialog, Block& block) {
  if (dialog.show(block.owner) == dlg::show_confirmed) return true;
  block.result = DLG_RESULT_CANCELLED;
  return false;
}

// Hands the chosen name to the block in the asked form.
template <class Block>
bool deliver(dlg::file_dlg& dialog, Block& block) {
  return store_result_path(block, dialog.get_result(map_name_form(block.name_form)));
}

}  // namespace

extern "C" int dlg_Initialize(uint32_t) {
  globals().last_error = error_none;
  try {
    auto holder = std::make_unique<grenwick::windows::com::com_class>(COINIT_APARTMENTTHREADED);
    globals().com = std::move(holder);  // the old holder goes after the new one exists
    return 1;
  } catch (const windows_error& e) {
    store_error_message(e);
  } catch (...) {
    globals().last_error = error_unexpected;
  }
  return 0;
}

extern "C" void dlg_Uninitialize(void) {
  globals().last_error = error_none;
  try {
    globals().com.reset();
  } catch (...) {
    globals().last_error = error_unexpected;
  }
}

extern "C" int dlg_SetLastError(int code) { return globals().last_error = code; }

extern "C" void* dlg_AllocateMemory(int count, int size) {
  globals().last_error = error_none;
  // Formed in 64 bits: a negative factor or a product past INT_MAX is refused
  // rather than wrapped into a short buffer.
  const std::int64_t bytes = static_cast<std::int64_t>(count) * size;
  if (count < 0 || size < 0 || bytes > INT_MAX) {
    globals().last_error = error_no_memory;
    return nullptr;
  }
  try {
    return new unsigned char[static_cast<std::size_t>(bytes)];
  } catch (const std::bad_alloc&) {
    globals().last_error = error_no_memory;
  } catch (...) {
    globals().last_error = error_unexpected;
  }
  return nullptr;
}

extern "C" void dlg_FreeMemory(void* memory) {
  globals().last_error = error_none;
  delete[] static_cast<unsigned char*>(memory);
}

extern "C" int dlg_OpenDirectory(dlg_params_t* params) {
  return dialog_frame(params, DLG_PARAMS_SIZE, [](dlg_params_t& block) {
    dlg::file_open_dlg dialog;
    dialog.option(dlg::from_fos_options(FOS_PICKFOLDERS), 0);
    set_folder(dialog, block);
    if (!confirmed(dialog, block)) return 1;
    block.result = DLG_RESULT_NO_PATH;
    if (!deliver(dialog, block)) return 0;
    block.result = DLG_RESULT_PATH;
    return 1;
  });
}

extern "C" int dlg_OpenFile(dlg_params_t* params) {
  return dialog_frame(params, 0, [](dlg_params_t& block) {
    dlg::file_open_dlg dialog;
    apply_file_types(dialog, block.filters, block.filter_index);
    set_folder(dialog, block);
    if (!confirmed(dialog, block)) return 1;
    if (!deliver(dialog, block)) return 0;
    block.result = DLG_RESULT_PATH;
    return 1;
  });
}

extern "C" int dlg_SaveFile(dlg_save_params_t* params) {
  return dialog_frame(params, DLG_SAVE_PARAMS_SIZE, [](dlg_save_params_t& block) {
    dlg::custom_file_save_dlg dialog;
    std::unique_ptr<dlg::dlg_combo_box> combo;
    if (block.combo_items != nullptr && block.combo_items[0] != nullptr && block.combo_label != nullptr) {
      dialog.start_visual_group(wide_from(block.combo_label));
      combo = std::make_unique<dlg::dlg_combo_box>(&dialog);
      for (unsigned i = 0; i < list_limit && block.combo_items[i] != nullptr; ++i)
        combo->add_item(wide_from(block.combo_items[i]));
      combo->select(static_cast<unsigned>(block.combo_index));
      dialog.end_visual_group();
    }
    apply_file_types(dialog, block.filters, block.filter_index);
    set_folder(dialog, block);
    if (!confirmed(dialog, block)) return 1;
    if (!deliver(dialog, block)) return 0;
    if (combo) block.combo_index = combo->get_selected_index();
    block.result = DLG_RESULT_PATH;
    return 1;
  });
}
