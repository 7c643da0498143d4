// What every decoder harness checks: the one decoder check of the tests
// (tests/support/decoder_check.h): a failure code from the documented lists
// or whole frames whose indices name palette entries.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "support/decoder_check.h"

namespace fuzz {

using namespace platform::imaging;

// Inputs and work per input stay small, so a run covers many inputs.
constexpr std::size_t max_input = 1 << 20;
constexpr std::uint32_t max_frames = 32;

inline void require(bool ok) {
  if (!ok) std::abort();  // reported by libFuzzer as a crash, with the input
}

// Opens with `reg` and decodes up to max_frames frames; calls `each` on
// every frame that decodes whole. A fault is a crash.
template <class Each>
void decode_with(const decoder_registration& reg, const std::uint8_t* data, std::size_t size, Each each) {
  const std::string fault = decoder_check::check_decode(
      reg, std::make_shared<const byte_vector>(data, data + size), max_frames, each);
  if (!fault.empty()) {
    std::fprintf(stderr, "decoder check: %s\n", fault.c_str());
    std::abort();
  }
}

}  // namespace fuzz
