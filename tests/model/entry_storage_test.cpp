/*
 * Checks the two containers that hold scan results: EntryName, a byte string that keeps up to 15
 * bytes inside itself and longer ones on the heap, and EntryList, which grows in blocks so that
 * entries keep their addresses. The name tests cross the inline limit in both directions; the list
 * test uses names inside FatFileEntry and follows one address through growth and a move.
 */
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "model/entry_list.h"
#include "model/entry_name.h"
#include "model/fat_entries.h"

namespace vesker {
namespace {

TEST(EntryName, HoldsEveryLengthAndByteAsGiven)
{
    // The entry with a zero byte needs its length, 3 + 1 + 6 = 10, because construction from a
    // plain literal would stop at the zero.
    const std::string cases[] = {
        "",
        "a",
        std::string(15, 'x'),                    // the longest kept inside the entry
        std::string(16, 'y'),                    // the shortest on the heap
        "Document 000123 copy.txt",
        std::string("nul\0inside", 10),          // a zero byte is a byte like another
        "caf\xc3\xa9 \xe5\x86\x99\xe7\x9c\x9f.jpg",
        std::string(765, 'z'),                   // 255 UTF-16 units of three bytes each
    };
    for (const std::string& text : cases) {
        const EntryName name(text);
        EXPECT_EQ(name.size(), text.size());
        EXPECT_EQ(name.view(), text);
        EXPECT_EQ(name.str(), text);
        EXPECT_EQ(name.empty(), text.empty());
        EXPECT_TRUE(name == text);

        EntryName copy = name;
        EXPECT_EQ(copy.view(), text);
        EntryName moved = std::move(copy);
        EXPECT_EQ(moved.view(), text);
        // Stricter than std::string, whose moved-from value is unspecified.
        EXPECT_TRUE(copy.empty()) << "a moved-from name is empty";
        const EntryName& same = moved;
        // A const reference selects copy assignment. Releasing the old block before copying would
        // lose the 16-byte and longer names.
        moved = same; // self-assignment keeps the name
        EXPECT_EQ(moved.view(), text);
    }
}

TEST(EntryName, AssignsFromItsOwnBytesAndGrowsAcrossTheInlineLimit)
{
    EntryName name(std::string(20, 'q') + "tail");
    // The view points into the block being replaced, so the bytes must be copied out before it is
    // freed.
    name = name.view().substr(20); // from its own heap block, to inline
    EXPECT_EQ(name.view(), "tail");
    name = std::string(30, 'w');
    name = name.view().substr(2); // heap to heap, from its own block
    EXPECT_EQ(name.view(), std::string(28, 'w'));

    EntryName grown("fourteen bytes");
    grown += "!!"; // 16 bytes: moves to the heap
    EXPECT_EQ(grown.view(), "fourteen bytes!!");
    // Shrinks from the heap back below the inline limit.
    grown.assign(3, 'n');
    EXPECT_EQ(grown.view(), "nnn");
    EXPECT_EQ(grown + ":stream", "nnn:stream");
    EXPECT_LT(EntryName("abc"), EntryName("abd"));
}

TEST(EntryList, KeepsOrderAndAddressesWhileItGrowsPastManyBlocks)
{
    EntryList<FatFileEntry> list;
    list.emplace_back().Name = "first";
    // Taken while the list has one entry; 9,999 more follow, and code holding such pointers relies
    // on them staying valid.
    const FatFileEntry* first = &list[0];
    constexpr uint32_t kCount = 10000; // a few blocks of 4,096
    for (uint32_t i = 1; i < kCount; ++i) {
        FatFileEntry e;
        e.Name = "file " + std::to_string(i);
        e.FileNumber = i;
        list.push_back(std::move(e));
    }
    ASSERT_EQ(list.size(), kCount);
    EXPECT_EQ(&list[0], first) << "entries do not move as the list grows";
    EXPECT_EQ(list.front().Name, "first");
    EXPECT_EQ(list.back().FileNumber, kCount - 1);
    // Entry 0 was never given a number, so the count from 0 also relies on FileNumber starting at
    // zero.
    uint32_t expected = 0;
    for (const FatFileEntry& e : list)
        EXPECT_EQ(e.FileNumber, expected++);
    EXPECT_EQ(static_cast<uint32_t>(list.end() - list.begin()), kCount);
    // Entry 4097 lies in the second block, so the iterator arithmetic has to work across a block
    // boundary.
    auto it = std::find_if(list.begin(), list.end(), [](const FatFileEntry& e) { return e.Name == "file 4097"; });
    ASSERT_NE(it, list.end());
    EXPECT_EQ(it - list.begin(), 4097);
    EXPECT_THROW(list.at(kCount), std::out_of_range);

    // Copied before the move, so it must own its entries and keep all of them once the source is
    // emptied.
    EntryList<FatFileEntry> copy = list;
    EntryList<FatFileEntry> moved = std::move(list);
    EXPECT_TRUE(list.empty());
    ASSERT_EQ(copy.size(), kCount);
    EXPECT_EQ(copy[9999].Name, "file 9999");
    EXPECT_EQ(&moved[0], first) << "moving hands over the blocks";

    moved.clear();
    EXPECT_TRUE(moved.empty());
    moved.shrink_to_fit();
    EXPECT_EQ(moved.capacity(), 0u);
    // Assigning after the storage was released shows that an emptied list can be used again.
    moved = {copy[1], copy[2]};
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_EQ(moved[1].Name, "file 2");
    EXPECT_EQ(std::vector<FatFileEntry>(moved).size(), 2u);
}

} // namespace
} // namespace vesker
