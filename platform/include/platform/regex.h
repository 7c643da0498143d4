// Wide regular expressions whose character classes know every script, as the
// Windows classification does: [[:alpha:]] and [[:alnum:]] match letters of
// any script, [[:punct:]] every ASCII punctuation character.
#pragma once

#include <boost/regex.hpp>

namespace platform {

// Regex traits over wchar_t that classify by Unicode whatever the global
// locale is (defined in platform/kernel/regex_traits.*).
class unicode_wregex_traits;

}  // namespace platform

#include "platform/detail/unicode_wregex_traits.h"

namespace platform {
using wregex = boost::basic_regex<wchar_t, unicode_wregex_traits>;
using wsmatch = boost::match_results<std::wstring::const_iterator>;
using wcmatch = boost::match_results<const wchar_t*>;
}  // namespace platform
