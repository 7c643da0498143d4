// The exception of the node model: a node's string or child list was reached
// while the node held another kind of value. The public operations test the
// type first, so it marks a broken invariant.
#pragma once

#include <exception>
#include <string>

namespace sorvane {

class node_error : public std::exception {
 public:
  // Copies at most max_c_text bytes of message.
  explicit node_error(const char* message);
  const char* what() const noexcept override;

 private:
  std::string message_;
};

namespace _sorvane_intern {

constexpr const char* not_nodes_message = "node is not an nodes type";
constexpr const char* not_string_message = "node is not an string";

[[noreturn]] void throw_node_error(const char* message);

}  // namespace _sorvane_intern
}  // namespace sorvane
