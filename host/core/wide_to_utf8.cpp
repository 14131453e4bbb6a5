/*
 * Decodes UTF-16 one code point at a time, joining surrogate pairs, and appends each as one to
 * four UTF-8 bytes.
 */
#include "host/core/wide_to_utf8.h"

#include <cstdint>

namespace host {
namespace {

bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The lead byte tells the length and each following byte carries six bits: U+00E9 becomes C3 A9.
void appendUtf8(std::string &out, std::uint32_t codePoint)
{
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

} // namespace

std::string WideToUtf8(const char16_t *text)
{
    std::string out;
    if (!text)
        return out;
    for (const char16_t *unit = text; *unit; ++unit) {
        std::uint32_t codePoint = *unit;
        if (isHighSurrogate(*unit)) {
            // Reading unit[1] stays inside the text: after a last high surrogate it is the
            // terminator, which is no low surrogate.
            if (!isLowSurrogate(unit[1]))
                return {};
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            codePoint = 0x10000 + ((std::uint32_t(*unit) - 0xD800) << 10) + (std::uint32_t(unit[1]) - 0xDC00);
            ++unit;
        } else if (isLowSurrogate(*unit)) {
            // A pair's low half is skipped above, so one met here stands alone.
            return {};
        }
        appendUtf8(out, codePoint);
    }
    return out;
}

} // namespace host
