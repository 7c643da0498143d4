// How deep a document may nest: objects and arrays, the root included. The
// readers refuse deeper input and the writers deeper trees, so whatever is
// written loads again and no input can exhaust a caller's stack.
#pragma once

namespace sorvane {
namespace _sorvane_intern {

constexpr unsigned max_nesting_depth = 1000;

}  // namespace _sorvane_intern
}  // namespace sorvane
