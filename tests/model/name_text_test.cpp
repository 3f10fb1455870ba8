/*
 * Runs one table of names through IsValidUtf8 and NameAsUtf8: valid UTF-8 must come back
 * unchanged, and the bytes of an invalid name are read as Latin-1.
 */
#include "model/name_text.h"

#include <gtest/gtest.h>

namespace vesker {
namespace {

TEST(NameAsUtf8, ValidUtf8IsKeptAndEightBitBytesAreLatin1)
{
    // Latin-1 bytes from 0x80 up take two bytes in UTF-8, so E9 is expected as C3 A9, and C0 AF as
    // four bytes.
    struct {
        std::string in;
        bool valid;
        std::string out;
    } cases[] = {
        {"", true, ""},
        {"plain.txt", true, "plain.txt"},
        {"caf\xc3\xa9", true, "caf\xc3\xa9"},
        {"\xf0\x9f\x8e\x89", true, "\xf0\x9f\x8e\x89"},
        {"caf\xe9", false, "caf\xc3\xa9"},            // a lone 8-bit byte
        {"\xc0\xaf", false, "\xc3\x80\xc2\xaf"},      // overlong "/"
        {"\xed\xa0\x80", false, "\xc3\xad\xc2\xa0\xc2\x80"}, // an encoded surrogate
        {"\xf4\x90\x80\x80", false, "\xc3\xb4\xc2\x90\xc2\x80\xc2\x80"}, // above U+10FFFF
        {"\xe6\x97", false, "\xc3\xa6\xc2\x97"},      // cut short
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsValidUtf8(c.in), c.valid) << c.in;
        EXPECT_EQ(NameAsUtf8(c.in), c.out) << c.in;
    }
}

} // namespace
} // namespace vesker
