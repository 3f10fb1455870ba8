// The program's own wildcard rule, shared by Find Files, the file filters, the explorer list
// and recovery. It is not the shell's glob: a pattern without wildcards matches anywhere in the
// name, and "*" / "?" follow a left-to-right scan with a remembered literal segment.
#pragma once
#include <string>

namespace vesker {

// 1 when name fits pattern, else 0. Both are expected upper-cased by the caller.
int MatchPattern(const std::string& name, const std::string& pattern);

// ASCII upper-casing of an 8-bit name (bytes 0x80 and above are left as they are).
std::string UpperCaseName(const std::string& text);

} // namespace vesker
