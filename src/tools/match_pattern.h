// The program's own wildcard rule, shared by Find Files, the file filters, the explorer list
// and recovery. It is not the shell's glob: a pattern without wildcards matches anywhere in the
// name, and "*" / "?" follow a left-to-right scan with a remembered literal segment.
#pragma once
#include <string>

namespace vesker {

// 1 when name fits pattern, else 0. Both are UTF-8, expected upper-cased by the caller; they are
// compared character by character ("?" stands for one character, not one byte).
int MatchPattern(const std::string& name, const std::string& pattern);

// Upper-casing of a UTF-8 name over all of Unicode (simple case mapping, one character for one:
// "café" gives "CAFÉ", "фото" gives "ФОТО"); bytes that are no UTF-8 are left as they are.
std::string UpperCaseName(const std::string& text);

} // namespace vesker
