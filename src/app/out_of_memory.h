// When memory for an entry, a name or a buffer cannot be had, the program says so and ends.
#pragma once

namespace vesker {

extern const char* const kOutOfMemoryText;

// Installs the handler; show (may be null) is called once with the text before the program
// ends, so that a window can put it on screen. The text always goes to stderr too.
void InstallOutOfMemoryHandler(void (*show)(const char* text));

} // namespace vesker
