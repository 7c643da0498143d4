// The common item dialogs: the base that owns the system dialog, and the
// open (also folder picker) and save dialogs. Each object enters the COM
// apartment for its lifetime; every failure that matters throws
// grenwick::windows::hresult_error.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "grenwick/not_copyable.h"
#include "grenwick/windows/com_class.h"
#include "grenwick/windows/com_ptr.h"
#include "platform/file_dialog.h"

namespace windows::dialogs {

using grenwick::windows::com::com_class;
using grenwick::windows::com::com_ptr;

struct file_type {
  file_type(std::wstring type_name, std::wstring type_spec)
      : name(std::move(type_name)), spec(std::move(type_spec)) {}
  std::wstring name;  // shown in the type list
  std::wstring spec;  // one or more patterns, such as "*.*"
};
using filters_t = std::vector<file_type>;

// Results of file_dlg::show.
enum show_result : int { show_confirmed = 0, show_cancelled = 1, show_no_dialog = 2, show_failed = 3 };

// The system dialog a file_dlg creates; any other value names no class.
enum class dialog_kind : int { save = 0, open = 1 };
const CLSID& dialog_class_id(dialog_kind kind);

class file_dlg : private grenwick::not_copyable {
 public:
  explicit file_dlg(dialog_kind kind);
  ~file_dlg();

  bool valid() const { return !dialog_.empty(); }
  std::uint32_t get_options() const;
  // Answers the options as they were before.
  std::uint32_t set_options(std::uint32_t flags, bool clear);
  // mode 0 sets, 1 clears, others change nothing; answers whether any of
  // the flags is set afterwards.
  bool option(std::uint32_t flags, int mode);
  int show(HWND owner);
  std::wstring get_result(unsigned form);
  void set_file_types(const filters_t& types, unsigned index);
  void set_default_extension(const std::wstring& extension);
  void set_folder(const std::wstring& path);

 protected:
  const com_ptr<IFileDialog>& dialog() const { return dialog_; }

 private:
  void create(dialog_kind kind);

  com_class com_;
  com_ptr<IFileDialog> dialog_;
};

class file_open_dlg : public file_dlg {
 public:
  file_open_dlg();
  const com_ptr<IFileOpenDialog>& specialised() const { return open_; }

 private:
  com_ptr<IFileOpenDialog> open_;
};

class file_save_dlg : public file_dlg {
 public:
  file_save_dlg();
  const com_ptr<IFileSaveDialog>& specialised() const { return save_; }

 private:
  com_ptr<IFileSaveDialog> save_;
};

}  // namespace windows::dialogs
