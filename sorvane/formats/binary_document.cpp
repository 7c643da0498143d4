// The binary document format, both directions, over bytes in memory; the
// files are read whole and written through the text-file writer's
// replace-when-complete path (UTF-8 without a mark writes bytes unchanged).
//
// The reader trusts no number in the file: a length or count that the bytes
// left cannot hold fails before anything is reserved, and nesting is kept on
// an explicit stack with the same limit as the text parser.
#include "sorvane/formats/binary_document.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "grenwick/file.h"
#include "grenwick/text.h"
#include "grenwick/text_writer.h"
#include "sorvane/formats/nesting.h"
#include "sorvane/model/document_memory.h"

namespace sorvane {
namespace _sorvane_intern {
namespace {

constexpr unsigned char binary_header[8] = {0x2F, 0x4F, 0x8F, 0x08, 0x01, 0x00, 0x00, 0x00};

// Descriptor bits above the kind byte.
constexpr std::int64_t descriptor_array = 1 << 8;
constexpr std::int64_t descriptor_root = 1 << 9;
constexpr std::int64_t descriptor_in_array = 1 << 10;
constexpr std::int64_t descriptor_hex = 1 << 11;
constexpr std::int64_t descriptor_kind = 0xff;

// A real is stored as its fraction times 10^15 and its integer part, each
// truncated toward zero. Formed in double precision: 0.3 survives exactly.
constexpr double real_fraction_scale = 1e15;
constexpr std::int64_t no_real = std::numeric_limits<std::int64_t>::min();

// Lengths and counts are written as signed 32-bit numbers at most.
constexpr std::uint64_t max_written_count = 2147483647;

void split_real(double v, std::int64_t& fraction, std::int64_t& integer) noexcept {
  const double whole = std::trunc(v);
  if (!std::isfinite(v) || whole < -9223372036854775808.0 || whole >= 9223372036854775808.0) {
    fraction = 0;
    integer = no_real;
    return;
  }
  integer = static_cast<std::int64_t>(whole);
  fraction = static_cast<std::int64_t>(std::trunc((v - whole) * real_fraction_scale));
}

class binary_writer {
 public:
  explicit binary_writer(std::string& out) : out_(out) {}
  bool run(const node* top);

 private:
  struct frame {
    const node* n;
    unsigned next;
    unsigned count;
  };
  void write_int64(std::int64_t v) {
    unsigned char b[8];
    for (int i = 0; i < 8; ++i) b[i] = static_cast<unsigned char>(static_cast<std::uint64_t>(v) >> (8 * i));
    out_.append(reinterpret_cast<const char*>(b), 8);
  }
  void write_string(std::string_view s) {
    const std::size_t n = std::min<std::uint64_t>(s.size(), max_written_count);
    write_int64(static_cast<std::int64_t>(n));
    out_.append(s.data(), n);
  }
  bool write_record(const node* n);

  std::string& out_;
  std::vector<frame> stack_;
};

bool binary_writer::write_record(const node* n) {
  const node_type_t type = n->type();
  std::int64_t descriptor = type >= type_integer && type <= type_nodes ? type : type_null;
  if (n->is_array()) descriptor |= descriptor_array;
  if (n->has_flag(flag_root)) descriptor |= descriptor_root;
  if (n->parent() && n->parent()->is_array()) descriptor |= descriptor_in_array;
  if (type == type_integer && n->has_flag(flag_hex)) descriptor |= descriptor_hex;
  write_int64(descriptor);
  if ((descriptor & (descriptor_root | descriptor_in_array)) == 0) write_string(n->name());
  switch (type) {
    case type_integer: write_int64(n->get_integer(0)); break;
    case type_real: {
      std::int64_t fraction, integer;
      split_real(n->get_real(0.0), fraction, integer);
      write_int64(fraction);
      write_int64(integer);
      break;
    }
    case type_boolean: out_ += static_cast<char>(n->get_boolean(false) ? 0xFF : 0x00); break;
    case type_string: write_string(n->string_text()); break;
    case type_nodes: {
      if (stack_.size() + 1 > max_nesting_depth) return false;
      const unsigned count = static_cast<unsigned>(std::min<std::uint64_t>(n->size(), max_written_count));
      write_int64(count);
      if (count) stack_.push_back(frame{n, 0, count});
      break;
    }
    default: break;
  }
  return true;
}

bool binary_writer::run(const node* top) {
  out_.append(reinterpret_cast<const char*>(binary_header), sizeof binary_header);
  if (!top) return true;
  if (!write_record(top)) return false;
  while (!stack_.empty()) {
    frame& f = stack_.back();
    if (f.next == f.count) {
      stack_.pop_back();
      continue;
    }
    if (!write_record(f.n->at(f.next++))) return false;  // may push: f is not used after this
  }
  return true;
}

class binary_reader {
 public:
  binary_reader(const char* data, std::size_t size, document_memory& memory)
      : p_(data), end_(data + size), memory_(memory) {
    // Its texts are kept as stored, escapes unchecked.
    memory_.note_unparsed_text();
  }
  bool run(node* root);

 private:
  struct frame {
    node* n;
    std::int64_t left;  // children still to read
  };
  std::size_t left() const noexcept { return static_cast<std::size_t>(end_ - p_); }
  bool read_int64(std::int64_t& v) noexcept {
    if (left() < 8) return false;
    std::uint64_t u = 0;
    for (int i = 7; i >= 0; --i) u = (u << 8) | static_cast<unsigned char>(p_[i]);
    p_ += 8;
    v = static_cast<std::int64_t>(u);
    return true;
  }
  // A length of 0 or below is the empty text. The text is kept in the
  // document's memory, NUL-terminated.
  bool read_string(const char*& text, std::uint32_t& size) {
    std::int64_t n;
    if (!read_int64(n)) return false;
    text = empty_text;
    size = 0;
    if (n <= 0) return true;
    if (static_cast<std::uint64_t>(n) > left()) return false;
    if (static_cast<std::uint64_t>(n) >= std::numeric_limits<std::uint32_t>::max()) return false;
    size = static_cast<std::uint32_t>(n);
    text = memory_.copy_text(p_, size);
    p_ += n;
    return true;
  }
  bool read_record(node* n);

  const char* p_;
  const char* const end_;
  document_memory& memory_;
  std::vector<frame> stack_;
};

// The type is set once, with the value: a failed record fails the whole
// document, so nothing between the two steps is ever seen.
bool binary_reader::read_record(node* n) {
  std::int64_t descriptor;
  if (!read_int64(descriptor) || descriptor < 0) return false;
  if ((descriptor & (descriptor_root | descriptor_in_array)) == 0) {
    const char* name;
    std::uint32_t size;
    if (!read_string(name, size)) return false;
    n->refer_name(name, size);
  }
  const std::int64_t kind = descriptor & descriptor_kind;
  // Unknown kinds leave the node as it is.
  switch (kind <= type_nodes ? static_cast<node_type_t>(kind) : n->type()) {
    case type_null: n->set_null(); break;
    case type_integer: {
      std::int64_t v;
      if (!read_int64(v)) return false;
      n->set_integer(v, (descriptor & descriptor_hex) != 0);
      break;
    }
    case type_real: {
      std::int64_t fraction, integer;
      if (!read_int64(fraction) || !read_int64(integer)) return false;
      n->set_real(static_cast<double>(integer) + static_cast<double>(fraction) / real_fraction_scale);
      break;
    }
    case type_boolean:
      if (left() < 1) return false;
      n->set_boolean(*p_++ != 0);
      break;
    case type_string: {
      const char* text;
      std::uint32_t size;
      if (!read_string(text, size)) return false;
      n->refer_string(text, size);
      break;
    }
    case type_nodes: {
      if (kind == type_nodes) {
        if (descriptor & descriptor_array) n->set_array();
        else n->set_node();
      }
      std::int64_t count;
      if (!read_int64(count)) return false;
      // Every child takes at least its 8-byte descriptor.
      if (count < 0 || static_cast<std::uint64_t>(count) > left() / 8) return false;
      if (stack_.size() + 1 > max_nesting_depth) return false;
      if (count) stack_.push_back(frame{n, count});
      break;
    }
    default: break;
  }
  return true;
}

bool binary_reader::run(node* root) {
  if (left() < sizeof binary_header || std::memcmp(p_, binary_header, sizeof binary_header) != 0) return false;
  p_ += sizeof binary_header;
  if (!read_record(root)) return false;
  while (!stack_.empty()) {
    frame& f = stack_.back();
    if (f.left == 0) {
      stack_.pop_back();
      continue;
    }
    --f.left;
    node* child = f.n->add_null({});
    if (!read_record(child)) return false;  // may push: f is not used after this
  }
  return true;
}

template <typename Char>
bool save(const node* n, const Char* path) {
  if (!path) return false;
  grenwick::text_file bytes;
  if (!binary_writer(bytes.content).run(n)) return false;
  return grenwick::write_text_file(path, bytes, grenwick::encoding_utf8, false) == 1;
}

template <typename Char>
node_ptr_t load(const Char* path) {
  if (!path) return nullptr;
  grenwick::file_bytes file;
  if (grenwick::read_whole_file(path, std::numeric_limits<std::size_t>::max(), file) != grenwick::read_ok)
    return nullptr;
  return read_binary_document(file.data.get(), file.size);
}

}  // namespace

std::string write_binary_document(const node* n) {
  std::string out;
  if (!binary_writer(out).run(n)) out.clear();
  return out;
}

node_ptr_t read_binary_document(const char* data, std::size_t size) {
  node_ptr_t root(new node());
  if (!binary_reader(data, size, root->memory()).run(root.get())) return nullptr;
  return root;
}

bool save_binary_document(const node* n, const char* path) { return save(n, path); }
bool save_binary_document(const node* n, const char16_t* path) { return save(n, path); }
node_ptr_t load_binary_document(const char* path) { return load(path); }
node_ptr_t load_binary_document(const char16_t* path) { return load(path); }

}  // namespace _sorvane_intern
}  // namespace sorvane
