// Names as text: every name inside is UTF-8. These turn the disk's encodings into it once, where
// a name is read, and let the outputs take a name that an older path still holds as 8-bit bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vesker {

// Appends units UTF-16LE code units from p to out as UTF-8: a surrogate pair becomes one
// character, a lone surrogate U+FFFD; a zero unit is a character like any other.
void AppendUtf16LeAsUtf8(const uint8_t* p, size_t units, std::string& out);

// Whether s is well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool IsValidUtf8(std::string_view s);

// s when it is valid UTF-8; otherwise each byte taken as Latin-1 and written as UTF-8.
std::string NameAsUtf8(const std::string& s);

} // namespace vesker
