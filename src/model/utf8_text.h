// Names in the entry model are UTF-8. Older sources (a snapshot written by an 8-bit program, a
// hand-made name) may still hold bytes that are no UTF-8: those read as Latin-1.
#pragma once
#include <cstddef>
#include <string>

namespace vesker {

// The length (2..4) of the valid UTF-8 sequence starting at text[at] (no overlong form, no
// surrogate, at most U+10FFFF); 0 when there is none there. ASCII is not counted here.
size_t Utf8SequenceAt(const std::string& text, size_t at);

// Appends text to out: valid UTF-8 as it is, every other byte as the Latin-1 character.
void AppendUtf8OrLatin1(const std::string& text, std::string& out);

} // namespace vesker
