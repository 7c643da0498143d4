// A copy of bytes that ends right where an inaccessible page begins: a read
// past its end faults at once, in any build (the sanitizers can miss a word
// read that lies only partly outside a heap block).
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <string>

namespace test_support {

class guarded_bytes {
 public:
  explicit guarded_bytes(const std::string& bytes) : size_(bytes.size()) {
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    mapped_ = (size_ + page - 1) / page * page + page;
    void* p = mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::runtime_error("mmap failed");
    base_ = static_cast<char*>(p);
    char* const guard = base_ + mapped_ - page;
    if (mprotect(guard, page, PROT_NONE) != 0) {
      munmap(base_, mapped_);
      throw std::runtime_error("mprotect failed");
    }
    first_ = guard - size_;
    std::memcpy(first_, bytes.data(), size_);
  }
  ~guarded_bytes() { munmap(base_, mapped_); }
  guarded_bytes(const guarded_bytes&) = delete;
  guarded_bytes& operator=(const guarded_bytes&) = delete;

  const char* begin() const { return first_; }
  const char* end() const { return first_ + size_; }

 private:
  std::size_t size_, mapped_ = 0;
  char* base_ = nullptr;
  char* first_ = nullptr;
};

}  // namespace test_support
