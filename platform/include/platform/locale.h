// Locales the programs ask for by name, provided by the layer itself so that
// they do not depend on what the machine has installed.
#pragma once

#include <locale>

namespace platform {

// The locale of the given name as the console needs it: wide characters are
// converted to UTF-8 (unpaired U+DC80..U+DCFF back to their raw byte), numbers
// use the classic punctuation (no digit grouping), and the wide character
// classification knows the letters of every script.
std::locale make_locale(const char* name);

// Prepare the wide console streams: unsync them from stdio (libstdc++ ignores
// an imbued conversion otherwise). Call before any console output.
void prepare_console();

}  // namespace platform
