/*
 * Turns names into UTF-8, either from UTF-16LE units or from bytes of uncertain encoding. Both
 * paths build their output through AppendCodePoint, which expects a code point that is already
 * checked.
 */
#include "model/name_text.h"

namespace vesker {

namespace {

void AppendCodePoint(uint32_t c, std::string& out)
{
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

constexpr uint32_t kReplacement = 0xFFFD;

} // namespace

// Reads 2 * units bytes from p and appends to out without clearing it.
void AppendUtf16LeAsUtf8(const uint8_t* p, size_t units, std::string& out)
{
    for (size_t i = 0; i < units; ++i) {
        const uint32_t u = p[2 * i] | (uint32_t {p[2 * i + 1]} << 8);
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
            const uint32_t next = p[2 * i + 2] | (uint32_t {p[2 * i + 3]} << 8);
            if (next >= 0xDC00 && next <= 0xDFFF) {
                // Each half of a pair gives 10 bits: D83D DE00 is 0x10000 + 0xF400 + 0x200 =
                // 0x1F600.
                AppendCodePoint(0x10000 + ((u - 0xD800) << 10) + (next - 0xDC00), out);
                ++i;
                continue;
            }
        }
        // A surrogate without its partner becomes U+FFFD. Only that unit is used up, so the one
        // after it is still decoded by itself.
        AppendCodePoint(u >= 0xD800 && u <= 0xDFFF ? kReplacement : u, out);
    }
}

bool IsValidUtf8(std::string_view s)
{
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        size_t extra = 0;
        uint32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        }
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // Makes sure the continuation bytes exist before the loop reads them; a sequence cut off
        // at the end is invalid.
        if (s.size() - i <= extra)
            return false;
        for (size_t k = 1; k <= extra; ++k) {
            const auto t = static_cast<unsigned char>(s[i + k]);
            if ((t & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (t & 0x3F);
        }
        // Refuses what the lead byte can't rule out: E0 80 80 is an overlong form of 0, and ED A0
        // 80 is the surrogate D800.
        if ((extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

std::string NameAsUtf8(const std::string& s)
{
    if (IsValidUtf8(s))
        return s;
    std::string out;
    out.reserve(2 * s.size());
    // One bad sequence makes every byte its own code point, U+0000 to U+00FF: E9 becomes C3 A9.
    // Valid multi-byte sequences in the same name are expanded too, and no byte yields more than
    // two, which the reserve covers.
    for (unsigned char c : s)
        AppendCodePoint(c, out);
    return out;
}

} // namespace vesker
