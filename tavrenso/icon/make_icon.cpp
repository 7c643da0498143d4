/*
 * Runs the icon build: each /i file is loaded into one image list, then the /mi, /c, /m and /r
 * edits run in that fixed order, whatever order the switches came in. The list is saved as an icon
 * only when /o has a value and the list holds at least one image. An icon_room travels with the
 * list so that each edit can refuse a result that would not fit one icon. Each load and the save
 * write one indented line to out.
 */
#include "tavrenso/icon/make_icon.h"

#include "tavrenso/icon/icon_writer.h"
#include "tavrenso/icon/image_operations.h"
#include "tavrenso/imaging/bitmap.h"
#include "tavrenso/imaging/factory.h"
#include "tavrenso/imaging/image_list.h"
#include "tavrenso/system/console.h"
#include "tavrenso/system/path.h"

namespace tavrenso {
namespace {

// The values of a switch that has at least one; null otherwise.
const std::vector<std::wstring>* values_of(const wcmdlsw_t& switches, const wchar_t* name) {
  // A switch present with no value counts as absent, so for_each_value runs nothing and the /o
  // check fails.
  const auto it = switches.find(name);
  if (it == switches.end() || it->second.empty()) return nullptr;
  return &it->second;
}

template <class Operation>
void for_each_value(const wcmdlsw_t& switches, const wchar_t* name, Operation operation) {
  if (const std::vector<std::wstring>* values = values_of(switches, name))
    for (const std::wstring& value : *values) operation(value);
}

}  // namespace

void make_icon(std::wostream& out, const wcmdlsw_t& switches, bool bitmap_entries) {
  _win::WICImagingFactory factory;
  image_list list(&factory);
  // Kept with the list: the limits are checked as each edit is asked for.
  icon_room room;

  out << L"make icon:";
  write_separator(out, newline);

  for_each_value(switches, L"i", [&](const std::wstring& value) {
    const wpath_t path(value);
    write_separator(out, indent);
    out << L"load: " << path_file_name(path).text();
    write_separator(out, newline);
    // With no factory the load is still announced, but nothing is loaded or counted in room.
    if (list.factory() != nullptr) {
      _win::WICBitmap bitmap(list.factory());
      bitmap._LoadFromFile(path, 0);
      room.append(1, bitmap.size(), false);  // the writer refuses too many
      list.insert(list.end(), bitmap);
    }
  });
  for_each_value(switches, L"mi", [&](const std::wstring& value) { load_copies(out, value, list, room); });
  for_each_value(switches, L"c", [&](const std::wstring& value) { cut_images(out, value, list, room); });
  for_each_value(switches, L"m", [&](const std::wstring& value) { copy_images(out, value, list, room); });
  for_each_value(switches, L"r", [&](const std::wstring& value) {
    // The mere presence of /k applies to every /r value; its own values are not read.
    const bool keep_aspect = switches.find(L"k") != switches.end();
    resize_images(out, value, keep_aspect, list, room);
  });

  // An empty list writes no file even when /o is given.
  if (values_of(switches, L"o") != nullptr && list.count() != 0) {
    const wpath_t output(switch_value(switches, L"o"));
    write_separator(out, indent);
    out << L"save icon: " << path_file_name(output).text();
    write_separator(out, newline);
    // bitmap_entries only selects which entry kind save_icon is handed.
    if (bitmap_entries)
      save_icon(output, list, bmp_entries_t{});
    else
      save_icon(output, list, png_entries_t{});
  }
}

}  // namespace tavrenso
