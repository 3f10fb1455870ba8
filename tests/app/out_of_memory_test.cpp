/*
 * Checks in a death test that the installed new-handler, called directly without exhausting
 * memory, prints its message and exits with EXIT_FAILURE.
 */
#include "app/out_of_memory.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <new>

namespace vesker {
namespace {

TEST(OutOfMemoryDeathTest, SaysSoAndEnds)
{
    EXPECT_EXIT(
        {
            InstallOutOfMemoryHandler(nullptr);
            std::get_new_handler()();
        },
        ::testing::ExitedWithCode(EXIT_FAILURE), "Out of memory, close other applications and run again");
}

} // namespace
} // namespace vesker
