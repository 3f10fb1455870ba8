// FAT names to UTF-8. Long-name slots hold 13 UTF-16LE units at fixed offsets, byte 0 the
// sequence number (0x40 on the last part, 0xE5 once deleted), byte 13 the checksum of the short
// name. Short names are OEM bytes, converted with the C library's iconv.
#include "fat/fat_names.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <locale.h>
#include <wctype.h>

#include "volume/le_bytes.h"

namespace vesker {
namespace {

// Twenty slots carry 20 * 13 = 260 units, five more than a name may have, so UnitsToName applies
// this limit itself.
constexpr int kLongNameMax = 255;
constexpr int kUnitsPerSlot = 13;
// The units lie in three runs (1 to 9, 14 to 24, 28 to 30) with other fields between them, so a
// slot cannot be copied as one block. The first run starts at an odd offset, hence the reads
// through Le16.
constexpr int kUnitOffsets[kUnitsPerSlot] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
constexpr uint32_t kReplacement = 0xFFFD;

// Appends one code point in one to four UTF-8 bytes. U+20AC takes the three-byte branch: 0xE0 | 2,
// 0x80 | 0x02, 0x80 | 0x2C, giving E2 82 AC. Surrogates are not checked for here; Utf16ToUtf8 has
// to replace them first.
void PushCodePoint(uint32_t cp, std::string& out)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// One converter per thread, kept for the code page last asked for.
struct OemConverter {
    uint16_t codePage = 0;
    iconv_t cd = reinterpret_cast<iconv_t>(-1);
    ~OemConverter()
    {
        if (cd != reinterpret_cast<iconv_t>(-1))
            iconv_close(cd);
    }
    iconv_t For(uint16_t cp)
    {
        // A failed open is remembered like a good one, so an unknown code page is not looked up
        // again for each name. Page 0 equals the starting value and gives the invalid descriptor
        // without a call to iconv_open.
        if (cp != codePage) {
            if (cd != reinterpret_cast<iconv_t>(-1))
                iconv_close(cd);
            codePage = cp;
            const std::string from = "CP" + std::to_string(cp);
            cd = iconv_open("UTF-8", from.c_str());
        }
        return cd;
    }
};

// Appends the 13 units of a slot.
void AppendUnits(const uint8_t* slot, std::u16string& units)
{
    for (int off : kUnitOffsets)
        units.push_back(static_cast<char16_t>(Le16(slot, off)));
}

// The name the units hold: up to the first 0x0000 (or the 0xFFFF padding), at most 255 units.
bool UnitsToName(std::u16string& units, std::string& name)
{
    size_t n = 0;
    while (n < units.size() && units[n] != 0x0000 && units[n] != 0xFFFF)
        ++n;
    if (n > static_cast<size_t>(kLongNameMax))
        n = kLongNameMax;
    if (n == 0)
        return false;
    Utf16ToUtf8(reinterpret_cast<const uint16_t*>(units.data()), n, name);
    return true;
}

// A name that fills its last slot exactly, such as one of 26 units, holds no 0x0000, so false does
// not prove that more slots follow.
bool HoldsNameEnd(const uint8_t* slot)
{
    for (int off : kUnitOffsets)
        if (Le16(slot, off) == 0x0000)
            return true;
    return false;
}

} // namespace

void Utf16ToUtf8(const uint16_t* units, size_t count, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < count; ++i) {
        const uint32_t u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            // Each half gives ten bits: D83D DE00 becomes 0x10000 + (0x3D << 10) + 0x200 =
            // U+1F600. The extra step of i below keeps the low half from being read again as a
            // lone unit.
            PushCodePoint(0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00u), out);
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            PushCodePoint(kReplacement, out);
        } else {
            PushCodePoint(u, out);
        }
    }
}

void OemToUtf8(const uint8_t* bytes, size_t count, uint16_t codePage, std::string& out)
{
    out.clear();
    bool ascii = true;
    for (size_t i = 0; i < count; ++i)
        ascii = ascii && bytes[i] < 0x80;
    // Plain ASCII is copied as it stands, whatever the code page, and never touches the converter.
    if (ascii) {
        out.assign(reinterpret_cast<const char*>(bytes), count);
        return;
    }
    thread_local OemConverter converter;
    iconv_t cd = converter.For(codePage);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        for (size_t i = 0; i < count; ++i)
            PushCodePoint(bytes[i] < 0x80 ? bytes[i] : kReplacement, out);
        return;
    }
    // The descriptor outlives the call, so its conversion state is reset before a new name.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char buffer[64];
    char* in = const_cast<char*>(reinterpret_cast<const char*>(bytes));
    size_t inLeft = count;
    while (inLeft > 0) {
        char* o = buffer;
        size_t oLeft = sizeof buffer;
        // E2BIG only means that the 64-byte buffer is full: iconv has moved in and inLeft past
        // what it converted, and the next round goes on from there. Other errors must skip a byte,
        // or the loop would never end.
        const size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
        out.append(buffer, static_cast<size_t>(o - buffer));
        if (r == static_cast<size_t>(-1) && errno != E2BIG) {
            // Not a character of the code page (or cut short): one replacement, on from the next byte.
            PushCodePoint(kReplacement, out);
            ++in;
            --inLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
}

// ASCII letters are handled directly; other characters are decoded, mapped and encoded again, so
// the text may change its length. C3 84 decodes to U+00C4, maps to U+00E4 and is written as C3 A4.
void LowerUtf8(std::string& text)
{
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c));
            ++i;
            continue;
        }
        // Text made here is valid UTF-8: the lead byte gives the length.
        const size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        // A sequence cut short by the end of the text is dropped, which keeps the loop below
        // inside the string.
        if (i + n > text.size())
            break;
        uint32_t cp = c & (n == 2 ? 0x1F : n == 3 ? 0x0F : 0x07);
        for (size_t k = 1; k < n; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        // If the C.UTF-8 locale could not be made, characters beyond ASCII keep their case.
        if (utf8 != static_cast<locale_t>(0))
            cp = static_cast<uint32_t>(towlower_l(static_cast<wint_t>(cp), utf8));
        PushCodePoint(cp, out);
        i += n;
    }
    text.swap(out);
}

// Rotates the sum right by one bit, then adds the next byte modulo 256. With sum 0x01 and byte
// 0x41 the result is 0x80 + 0x00 + 0x41 = 0xC1.
uint8_t ShortNameChecksum(const uint8_t* name11)
{
    uint8_t sum = 0;
    for (int i = 0; i < 11; ++i)
        sum = static_cast<uint8_t>(((sum & 1) << 7) + (sum >> 1) + name11[i]);
    return sum;
}

void LongNameCarry::Push(const uint8_t* slot)
{
    // When full, the oldest slot makes room: the 19 newer ones move down as one block, which
    // relies on the nested arrays being contiguous.
    if (count_ == kLongNameSlotMax) {
        std::memmove(slots_[0].data(), slots_[1].data(), 32 * (kLongNameSlotMax - 1));
        --count_;
    }
    std::memcpy(slots_[static_cast<size_t>(count_)].data(), slot, 32);
    ++count_;
}

bool LongNameCarry::Assemble(const uint8_t* shortEntry, std::string& name) const
{
    name.clear();
    if (count_ == 0)
        return false;
    std::u16string units;
    units.reserve(kUnitsPerSlot * kLongNameSlotMax);
    if (shortEntry[0] != 0xE5) {
        const uint8_t sum = ShortNameChecksum(shortEntry);
        // The directory stores the last part first, so walking back from the newest slot yields
        // the parts in reading order. For two slots numbered 0x42 and 0x01, k = 1 meets 0x01, then
        // k = 2 meets 0x42 & 0xBF = 2, and its 0x40 flag completes the name.
        for (int i = count_ - 1, k = 1; i >= 0; --i, ++k) {
            const uint8_t* s = slots_[static_cast<size_t>(i)].data();
            if ((s[0] & 0xBF) != k || s[13] != sum)
                return false;
            AppendUnits(s, units);
            if ((s[0] & 0x40) != 0)
                return UnitsToName(units, name);
        }
        // The slots ran out before the one flagged 0x40, so the start of the chain is lost and the
        // part gathered is not used.
        return false;
    }
    // Deleted: only the slots' shared checksum ties them together.
    const uint8_t sum = slots_[static_cast<size_t>(count_ - 1)][13];
    for (int i = count_ - 1; i >= 0; --i) {
        const uint8_t* s = slots_[static_cast<size_t>(i)].data();
        if (s[13] != sum)
            return false;
        AppendUnits(s, units);
        if (HoldsNameEnd(s) || (s[0] != 0xE5 && (s[0] & 0x40) != 0))
            break;
    }
    return UnitsToName(units, name);
}

} // namespace vesker
