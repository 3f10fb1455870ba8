/*
 * Builds small LZNT1 chunks by hand and checks that Lznt1DecompressUnit either expands them to
 * exactly the unit's size or refuses them. Small helpers put the stored bytes together, and two
 * parameterised suites feed them in. One suite compares the whole output, with zeros wherever no
 * data is stored; the other expects false and a unit of zeros.
 */
#include "ntfs/lznt1.h"

#include <gtest/gtest.h>

#include <string>

namespace vesker {
namespace {

using Bytes = std::vector<uint8_t>;

// The header is stored low byte first: bit 15 marks compressed data, 0x3000 is the signature, and
// the low 12 bits hold the data length minus one. Six compressed bytes give 0xB005, stored as 05
// B0. The data must be 1 to 4096 bytes long, or its length does not fit the 12 bits.
Bytes Chunk(bool compressed, const Bytes& data)
{
    const uint16_t header = static_cast<uint16_t>((compressed ? 0x8000 : 0) | 0x3000 | (data.size() - 1));
    Bytes out {static_cast<uint8_t>(header), static_cast<uint8_t>(header >> 8)};
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes Text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// "abc" then a reference 3 back, 9 long: it overlaps what it writes.
const Bytes kAbc = Chunk(true, {0x08, 'a', 'b', 'c', 0x06, 0x20});

// 17 literals, then a reference 17 back, 17 long: from position 17 on the distance takes 5 bits.
Bytes SeventeenTwice()
{
    // Each group of up to eight items opens with a flag byte, read from the lowest bit: 0 is a
    // literal, 1 a two-byte reference.
    Bytes items {0x00};
    for (int i = 0; i < 8; ++i)
        items.push_back(static_cast<uint8_t>('A' + i));
    items.push_back(0x00);
    for (int i = 8; i < 16; ++i)
        items.push_back(static_cast<uint8_t>('A' + i));
    // Flag 0x02 makes Q a literal and the next item the reference 0x800E. Split into 5 and 11
    // bits, it means 16 + 1 = 17 back and 14 + 3 = 17 long; the 4-bit distance used up to position
    // 16 would give only 9 back.
    items.insert(items.end(), {0x02, 'Q', 0x0E, 0x80});
    return Chunk(true, items);
}

// The values wrap at 256, so seed 9 starts 9, 16, 23. Bytes that change with the position reveal a
// chunk copied to a wrong offset.
Bytes Raw4096(uint8_t seed)
{
    Bytes b(kLznt1ChunkBytes);
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = static_cast<uint8_t>(seed + i * 7);
    return b;
}

struct GoodCase {
    const char* name;
    Bytes stored;
    size_t unitBytes;
    Bytes expectedStart;                      // then zeros up to expectedZerosFrom, where given
    std::vector<std::pair<size_t, Bytes>> at; // further bytes expected at offsets
};

class Lznt1Good : public ::testing::TestWithParam<GoodCase> {};

TEST_P(Lznt1Good, ExpandsToTheUnitWithZerosWhereNothingIsStored)
{
    const GoodCase& c = GetParam();
    // These leftover bytes must not survive: the call replaces whatever the vector held.
    std::vector<uint8_t> out {1, 2, 3};
    ASSERT_TRUE(Lznt1DecompressUnit(c.stored.data(), c.stored.size(), c.unitBytes, out));
    ASSERT_EQ(out.size(), c.unitBytes);
    Bytes expected(c.unitBytes, 0);
    std::copy(c.expectedStart.begin(), c.expectedStart.end(), expected.begin());
    for (const auto& [off, bytes] : c.at)
        std::copy(bytes.begin(), bytes.end(), expected.begin() + static_cast<ptrdiff_t>(off));
    EXPECT_EQ(out, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Units, Lznt1Good,
    ::testing::Values(
        GoodCase {"overlapping_reference", Join({kAbc, {0, 0}}), 4096, Text("abcabcabcabc"), {}},
        GoodCase {"end_of_input_ends_the_unit", kAbc, 8192, Text("abcabcabcabc"), {}},
        GoodCase {
            "distance_bits_grow_with_position", SeventeenTwice(), 4096, Text("ABCDEFGHIJKLMNOPQABCDEFGHIJKLMNOPQ"), {}},
        // A short chunk still stands for 4096 bytes: the next one starts at 4096.
        GoodCase {"short_chunk_then_stored_chunk",
                  Join({kAbc, Chunk(false, Raw4096(9))}),
                  8192,
                  Text("abcabcabcabc"),
                  {{4096, Raw4096(9)}}},
        GoodCase {"stored_chunk_then_short_chunk",
                  Join({Chunk(false, Raw4096(3)), kAbc, {0, 0}}),
                  65536,
                  Raw4096(3),
                  {{4096, Text("abcabcabcabc")}}},
        // The last unit of a file may stop within a chunk.
        GoodCase {"unit_smaller_than_a_chunk", Chunk(false, Bytes(100, 0x55)), 100, Bytes(100, 0x55), {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadCase {
    const char* name;
    Bytes stored;
    size_t unitBytes;
};

class Lznt1Bad : public ::testing::TestWithParam<BadCase> {};

// A refusal leaves no partial data, even when an earlier chunk was good, as in
// damage_in_a_later_chunk.
TEST_P(Lznt1Bad, IsRefusedWithZerosOnly)
{
    const BadCase& c = GetParam();
    std::vector<uint8_t> out;
    EXPECT_FALSE(Lznt1DecompressUnit(c.stored.data(), c.stored.size(), c.unitBytes, out));
    EXPECT_EQ(out, Bytes(c.unitBytes, 0));
}

// Lets the header disagree with the data, which Chunk cannot do: 0xB010 promises 17 bytes where
// only two follow.
Bytes WithHeader(uint16_t header, Bytes rest)
{
    rest.insert(rest.begin(), {static_cast<uint8_t>(header), static_cast<uint8_t>(header >> 8)});
    return rest;
}

// Reference 0x1000 after one byte points 2 back, and 0x0FFF at position 1 asks for 4098 bytes,
// more than the chunk's 4096 can take. Headers 0x8005 and 0x1234 have 0 and 1 in the signature
// bits instead of 3.
INSTANTIATE_TEST_SUITE_P(
    Units, Lznt1Bad,
    ::testing::Values(BadCase {"no_chunk_at_all", Bytes(4096, 0), 65536}, BadCase {"nothing_stored", {}, 65536},
                      BadCase {"header_without_signature", WithHeader(0x8005, {0x08, 'a', 'b', 'c', 0x06, 0x20}), 4096},
                      BadCase {"overwritten_with_ff", Bytes(4096, 0xFF), 65536},
                      BadCase {"chunk_past_the_stored_bytes", WithHeader(0xB010, {0x00, 'a'}), 4096},
                      BadCase {"reference_before_anything", Chunk(true, {0x01, 0x00, 0x00}), 4096},
                      BadCase {"reference_before_the_chunk", Chunk(true, {0x02, 'a', 0x00, 0x10}), 4096},
                      BadCase {"reference_past_the_chunk",
                               Join({Chunk(false, Raw4096(1)), Chunk(true, {0x02, 'a', 0xFF, 0x0F})}), 4096 * 2},
                      BadCase {"damage_in_a_later_chunk",
                               Join({Chunk(false, Raw4096(1)), WithHeader(0x1234, {1, 2, 3})}), 4096 * 2},
                      BadCase {"stored_chunk_longer_than_the_unit", Chunk(false, Bytes(200, 1)), 100}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vesker
