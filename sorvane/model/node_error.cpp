/*
 * Builds the node model's exception from a bounded copy of its message, and gives a single
 * function that throws it.
 */
#include "sorvane/model/node_error.h"

#include "grenwick/bounded_strlen.h"

namespace sorvane {

node_error::node_error(const char* message) : message_(message, bounded_strlen(message, max_c_text)) {}

// The pointer points into the exception's own string, so it stays valid as long as the exception
// object lives.
const char* node_error::what() const noexcept { return message_.c_str(); }

namespace _sorvane_intern {

void throw_node_error(const char* message) { throw node_error(message); }

}  // namespace _sorvane_intern
}  // namespace sorvane
