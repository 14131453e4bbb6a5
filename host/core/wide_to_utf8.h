#pragma once

#include <string>

namespace host {

// UTF-16 (null-terminated) to UTF-8. Strict: a text holding an unpaired surrogate is not
// text, and gives the empty text, as does no text at all.
std::string WideToUtf8(const char16_t *text);

} // namespace host
