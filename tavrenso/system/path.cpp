/*
 * Builds validated Windows paths. Every constructor and copy except the unchecked one turns
 * slashes into backslashes, drops one trailing backslash and checks the text. It keeps as root_end
 * the length of the drive or share prefix, or empties text it rejects. The free functions split
 * and join paths by their last backslash and first dot, and rebuild results as new paths, so each
 * result is checked again. path_append alone uses the unchecked constructor, reusing the left
 * side's root_end.
 */
#include "tavrenso/system/path.h"

#include <utility>

#include "platform/regex.h"

namespace tavrenso {

const wchar_t* path_traits<wchar_t>::pattern() {
  return LR"re(^([[:alpha:]]:|[\\]{2}(?:[[:alnum:].?]+\\(?:[[:alpha:]][$:]|UNC\\[[:alnum:]]+\\[[:alpha:]][$:])))(\\[^\x01-\x1F:*?"<>|]*)?$|^([^\x01-\x1F:*?"<>|]+)$)re";
}

template <class String, class Traits>
basic_path<String, Traits>::basic_path(const String& text) : text_(text) {
  _Make();
}

// Takes text and root_end as given, so root_end must fit text, as path_append ensures by taking it
// from an already validated left side.
template <class String, class Traits>
basic_path<String, Traits>::basic_path(String text, size_type root_end, unchecked_t)
    : text_(std::move(text)), root_end_(root_end) {}

template <class String, class Traits>
basic_path<String, Traits>::basic_path(const basic_path& other) : text_(other.text_) {
  _Make();
}

template <class String, class Traits>
basic_path<String, Traits>& basic_path<String, Traits>::operator=(const basic_path& other) {
  if (this != &other) {
    text_ = other.text_;
    root_end_ = 0;
    _Make();
  }
  return *this;
}

template <class String, class Traits>
void basic_path<String, Traits>::_Make() {
  if (!text_.empty()) {
    for (auto& c : text_) Traits::make_preferred(c);
    // Only one trailing backslash goes, so "C:\" becomes "C:" while a text ending in two
    // backslashes keeps one.
    if (Traits::is_separator(text_.back())) text_.pop_back();
  }
  size_type root_end = 0;
  if (!_Validate(root_end)) {
    text_.clear();
    root_end = 0;
  }
  root_end_ = root_end;
}

namespace {

// Characters no path may hold, beside the controls 1 to 31 (the pattern's
// [^\x01-\x1F:*?"<>|]).
bool is_forbidden(wchar_t c) {
  switch (c) {
    case L':': case L'*': case L'?': case L'"': case L'<': case L'>': case L'|': return true;
    default: return c >= 0x01 && c <= 0x1F;
  }
}

}  // namespace

template <class String, class Traits>
bool basic_path<String, Traits>::_Validate(size_type& root_end) const {
  if (text_.empty()) return false;
  // Without a colon or a leading double backslash the pattern's first branch
  // cannot match, and its last one matches when no character is forbidden:
  // decided here without the regex, whose matching and compiling cost more
  // than a split's images.
  if (text_.find(L':') == String::npos && text_.compare(0, 2, L"\\\\") != 0) {
    // Relative text gets root_end 0, so is_rooted is false and has_relative_part true.
    root_end = 0;
    for (const wchar_t c : text_)
      if (is_forbidden(c)) return false;
    return true;
  }
  // Compiled once: a program run makes many paths, and compiling costs far
  // more than matching.
  static const platform::wregex pattern(Traits::pattern());
  platform::wsmatch match;
  if (!boost::regex_match(text_, match, pattern)) return false;
  // Group 1 is a drive or share prefix, group 2 what follows it, and group 3 a text without a
  // prefix. "C:\dir" gives root_end 2, where "\dir" starts. "C:" alone gives 2, the whole text. A
  // group 3 match gives its position, 0.
  if (match[1].matched && match[2].matched)
    root_end = static_cast<size_type>(match.position(2));
  else if (match[1].matched)
    root_end = static_cast<size_type>(match.position(1) + match.length(1));
  else
    root_end = static_cast<size_type>(match.position(3));
  return true;
}

template class basic_path<std::wstring, path_traits<wchar_t>>;

namespace {

// The text after the last backslash, or the whole text.
std::wstring name_part(const std::wstring& text) {
  const auto pos = text.rfind(L'\\');
  return pos == std::wstring::npos ? text : text.substr(pos + 1);
}

bool ends_in_separator(const std::wstring& text) {
  return !text.empty() && path_traits<wchar_t>::is_separator(text.back());
}

}  // namespace

std::wstring path_extension(const wpath_t& path) {
  // A path that is only a root, or still ends in a backslash, has no file name and so no
  // extension.
  if (!path.has_relative_part() || ends_in_separator(path.text())) return std::wstring();
  const std::wstring name = name_part(path.text());
  // The first dot is taken, so "a.tar.gz" gives ".tar.gz" and ".cfg" gives the whole name.
  const auto dot = name.find(L'.');
  return dot == std::wstring::npos ? std::wstring() : name.substr(dot);
}

std::wstring path_stem(const wpath_t& path) {
  if (!path.has_relative_part() || ends_in_separator(path.text())) return std::wstring();
  const std::wstring name = name_part(path.text());
  // npos as the count keeps the whole name when it has no dot; "a.tar.gz" gives "a".
  return name.substr(0, name.find(L'.'));
}

wpath_t path_file_name(const wpath_t& path) {
  if (!path.has_relative_part()) return wpath_t();
  // A relative name without a backslash is its own file name; a bare root gives the empty path.
  if (path.text().find(L'\\') == std::wstring::npos) return wpath_t(path);
  return wpath_t(name_part(path.text()));
}

wpath_t path_parent(const wpath_t& path) {
  // A root is its own parent, so walking up from "C:\d" stops at "C:". A single relative name has
  // the empty path as its parent.
  if (!path.has_relative_part()) return wpath_t(path);
  const auto pos = path.text().rfind(L'\\');
  if (pos == std::wstring::npos) return wpath_t();
  return wpath_t(path.text().substr(0, pos));
}

wpath_t path_append(const wpath_t& left, const wpath_t& right) {
  // An empty left yields right unchanged, and a rooted right replaces left entirely.
  if (!left.is_rooted() && !left.has_relative_part()) return wpath_t(right);
  if (right.is_rooted()) return wpath_t(right);
  if (right.empty()) return wpath_t(left);
  const wpath_t base(left);
  std::wstring text = base.text();
  // A backslash is added only when right does not start with one, so "C:\dir" and "f.txt" join as
  // "C:\dir\f.txt" with root_end 2.
  if (!path_traits<wchar_t>::is_separator(right.text().front()) && !text.empty()) {
    wchar_t separator[4];
    const unsigned n = path_traits<wchar_t>::preferred_separator(separator, 4);
    text.append(separator, n);
  }
  text += right.text();
  return wpath_t(std::move(text), base.root_end(), wpath_t::unchecked_t{});
}

wpath_t path_append(const wpath_t& left, const std::wstring& right) {
  wpath_t a(left);
  // right is validated on the way in, and a rejected text becomes empty, so the result is then
  // left.
  const wpath_t b(right);
  a = path_append(a, b);
  return wpath_t(a);
}

wpath_t sibling_path(const wpath_t& path, const std::wstring& suffix) {
  const wpath_t directory = path_parent(path);
  // "C:\d\a.tar.gz" with ".bak" gives "C:\d\a.bak", since the stem stops at the first dot.
  const wpath_t name(path_stem(path) + suffix);
  return path_append(directory, name);
}

}  // namespace tavrenso
