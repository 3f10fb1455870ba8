/*
 * Walks text one sequence at a time: a valid one is copied whole, a rejected byte is widened
 * alone, so what is appended is valid UTF-8.
 */
#include "model/utf8_text.h"

namespace vesker {

size_t Utf8SequenceAt(const std::string& text, size_t at)
{
    const auto b = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char c = b(at);
    size_t n = 0;
    unsigned char lo = 0x80, hi = 0xBF; // the range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        // After 0xE0 a second byte below 0xA0 would be overlong; after 0xED one above 0x9F would
        // be a surrogate.
        lo = c == 0xE0 ? 0xA0 : 0x80;
        hi = c == 0xED ? 0x9F : 0xBF;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        lo = c == 0xF0 ? 0x90 : 0x80;
        hi = c == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (at + n > text.size() || b(at + 1) < lo || b(at + 1) > hi)
        return 0;
    for (size_t k = 2; k < n; ++k)
        if (b(at + k) < 0x80 || b(at + k) > 0xBF)
            return 0;
    return n;
}

void AppendUtf8OrLatin1(const std::string& text, std::string& out)
{
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const size_t n = c < 0x80 ? 1 : Utf8SequenceAt(text, i);
        if (n != 0) {
            out.append(text, i, n);
            i += n;
            continue;
        }
        // c is at least 0x80 here, so two bytes are enough: 0xE9 becomes 0xC3 0xA9.
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        ++i;
    }
}

} // namespace vesker
