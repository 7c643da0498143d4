// Validated Windows paths: slashes become backslashes, one trailing backslash
// is dropped, and text that fails the path pattern becomes the empty path.
#pragma once

#include <cstddef>
#include <string>

namespace tavrenso {

template <class Char>
struct path_traits;

template <>
struct path_traits<wchar_t> {
  static const wchar_t* pattern();
  static bool is_separator(wchar_t c) { return c == L'\\'; }
  static bool is_dot(wchar_t c) { return c == L'.'; }
  static void make_preferred(wchar_t& c) {
    if (c == L'/') c = L'\\';
  }
  // Writes one backslash (no terminating zero); 0 for a buffer without room.
  static unsigned preferred_separator(wchar_t* buffer, unsigned capacity) {
    if (capacity == 0 || buffer == nullptr) return 0;
    buffer[0] = L'\\';
    return 1;
  }
};

template <class String, class Traits>
class basic_path {
 public:
  using string_type = String;
  using size_type = typename String::size_type;

  // Tag of the constructor that takes a joined text as it is (path_append).
  struct unchecked_t {};

  basic_path() = default;
  explicit basic_path(const String& text);
  basic_path(String text, size_type root_end, unchecked_t);
  // Copies normalise and validate again; there are deliberately no moves.
  basic_path(const basic_path& other);
  basic_path& operator=(const basic_path& other);
  ~basic_path() = default;

  const String& text() const noexcept { return text_; }
  size_type root_end() const noexcept { return root_end_; }
  bool empty() const noexcept { return text_.empty(); }
  bool is_rooted() const noexcept { return !text_.empty() && root_end_ != 0; }
  bool has_relative_part() const noexcept { return !text_.empty() && root_end_ != text_.size(); }

 private:
  void _Make();
  bool _Validate(size_type& root_end) const;

  String text_;
  size_type root_end_ = 0;
};

using wpath_t = basic_path<std::wstring, path_traits<wchar_t>>;
extern template class basic_path<std::wstring, path_traits<wchar_t>>;

// From the first dot of the file name on; empty without one.
std::wstring path_extension(const wpath_t& path);
// The file name up to its first dot.
std::wstring path_stem(const wpath_t& path);
wpath_t path_file_name(const wpath_t& path);
wpath_t path_parent(const wpath_t& path);
wpath_t path_append(const wpath_t& left, const wpath_t& right);
wpath_t path_append(const wpath_t& left, const std::wstring& right);
// Same directory and stem, another suffix (which brings its own dot).
wpath_t sibling_path(const wpath_t& path, const std::wstring& suffix);

}  // namespace tavrenso
