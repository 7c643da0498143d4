// A whole text file held in one encoding; text_file is the UTF-8 form.
#pragma once

#include "grenwick/ustring.h"

namespace grenwick {

template <encoding_t N>
struct text {
  basic_ustring<N> content;
};

using text_file = text<encoding_utf8>;

}  // namespace grenwick
