#include "app/out_of_memory.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <unistd.h>

namespace vesker {

const char* const kOutOfMemoryText = "Out of memory, close other applications and run again";

namespace {

void (*g_show)(const char*) = nullptr; // set once at start-up, before any thread exists

void OnOutOfMemory()
{
    std::set_new_handler(nullptr); // a second failure while showing ends at once
    const char* text = kOutOfMemoryText;
    ssize_t ignored = ::write(STDERR_FILENO, text, std::strlen(text));
    ignored = ::write(STDERR_FILENO, "\n", 1);
    (void)ignored;
    if (g_show)
        g_show(text);
    std::_Exit(EXIT_FAILURE);
}

} // namespace

void InstallOutOfMemoryHandler(void (*show)(const char* text))
{
    g_show = show;
    std::set_new_handler(OnOutOfMemory);
}

} // namespace vesker
