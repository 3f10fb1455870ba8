// The scan keeps i (position in the name), j (position in the pattern), S (a "*" has been
// passed) and T, the literal segment gathered since the last "*". A position at or past the end
// of the name reads as no character, so comparisons there simply fail.
#include "tools/match_pattern.h"

#include <utf8proc.h>

#include <cstdint>

namespace vesker {

namespace {

// Names are matched as strings of characters. A byte that starts no valid UTF-8 sequence stands
// for itself, moved above the Unicode range so that it equals only the same byte.
constexpr char32_t kStrayByte = 0x110000;

// A byte that utf8proc_iterate refuses is taken alone and decoding resumes at the next byte: 0xFF
// becomes 0x1100FF.
std::u32string Characters(const std::string& text)
{
    std::u32string out;
    out.reserve(text.size());
    const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    utf8proc_ssize_t left = static_cast<utf8proc_ssize_t>(text.size());
    while (left > 0) {
        utf8proc_int32_t cp = 0;
        const utf8proc_ssize_t n = utf8proc_iterate(p, left, &cp);
        if (n <= 0) {
            out.push_back(kStrayByte + *p);
            ++p;
            --left;
            continue;
        }
        out.push_back(static_cast<char32_t>(cp));
        p += n;
        left -= n;
    }
    return out;
}

bool EndsWith(const std::u32string& s, const std::u32string& tail)
{
    return tail.size() <= s.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

int MatchCharacters(const std::u32string& N, const std::u32string& patternIn);

} // namespace

// The result can differ in byte length from the input ("ı" takes two bytes, its capital "I" one),
// so each character is encoded afresh and its written length used.
std::string UpperCaseName(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    utf8proc_ssize_t left = static_cast<utf8proc_ssize_t>(text.size());
    utf8proc_uint8_t buffer[4];
    while (left > 0) {
        utf8proc_int32_t cp = 0;
        const utf8proc_ssize_t n = utf8proc_iterate(p, left, &cp);
        if (n <= 0) {
            out.push_back(static_cast<char>(*p));
            ++p;
            --left;
            continue;
        }
        const utf8proc_ssize_t written = utf8proc_encode_char(utf8proc_toupper(cp), buffer);
        out.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(written));
        p += n;
        left -= n;
    }
    return out;
}

int MatchPattern(const std::string& name, const std::string& pattern)
{
    return MatchCharacters(Characters(name), Characters(pattern));
}

namespace {

int MatchCharacters(const std::u32string& N, const std::u32string& patternIn)
{
    const size_t n = N.size();
    if (n == 0 || patternIn.empty())
        return 0;
    const bool hasStar = patternIn.find(U'*') != std::u32string::npos;
    const bool hasQuestion = patternIn.find(U'?') != std::u32string::npos;
    // Without "*" each pattern character needs one of the name, so "ABC?" cannot fit "ABC".
    if (!hasStar && n < patternIn.size())
        return 0;
    if (patternIn == U"*")
        return 1;
    if (patternIn == U"*.*")
        return N.find(U'.') != std::u32string::npos ? 1 : 0;
    if (!hasStar && !hasQuestion)
        return N.find(patternIn) != std::u32string::npos ? 1 : 0;

    // Extra closing stars would count as pattern still to match: "A?**" on "AX" would fail at the
    // end-of-name test of "?", while "A?*" fits.
    std::u32string P = patternIn;
    while (P.size() >= 2 && P[P.size() - 1] == U'*' && P[P.size() - 2] == U'*')
        P.pop_back();
    const size_t m = P.size();
    // -1 stands for "no character" past the end of the name.
    auto at = [&](size_t k) -> int64_t { return k < n ? static_cast<int64_t>(N[k]) : -1; };

    size_t i = 0;
    std::u32string T;
    bool S = false;
    size_t j = 0;
    while (j < m) {
        const char32_t c = P[j];
        if (c == U'*') {
            T.clear();
            S = true;
            if (j + 1 >= m)
                return 1;
            const size_t j0 = j;
            char32_t d = P[j + 1];
            while (d == U'*' || d == U'?') {
                j = j + 1;
                if (j + 1 > m)
                    return 1;
                d = P[j];
            }
            // Only one literal follows a run of wildcards, so the last character of the name
            // decides: "*?T" fits "A.TXT". n is at least 1 here.
            if (j + 1 == m)
                return at(n - 1) == static_cast<int64_t>(d) ? 1 : 0;
            // j stands on the first literal after the run; one step back lets the increment at the
            // loop's end land on it again.
            if (j0 < j)
                j = j - 1;
            i = i + 1;
            if (i >= n && j + 1 < m) {
                const bool ok = j + 2 == m && P[j] == U'*' && j + 1 <= n && N.find(d, j + 1) != std::u32string::npos;
                return ok ? 1 : 0;
            }
        } else if (c == U'?') {
            // The closing "?" stands for the name's last character, so that one is masked before
            // the comparison: "*B?" on "ABC" gathers "B?" and turns the tail "BC" into "B?".
            if (j + 1 == m) {
                T += U'?';
                std::u32string tail = T.size() >= n ? N : N.substr(n - T.size());
                tail.back() = U'?';
                return tail == T ? 1 : 0;
            }
            if (i + 1 > m && j + 1 < m)
                return 0;
            // Two or more pattern characters remain but the name is used up. A single one may
            // still be a closing "*", as with "A?*" on "AX".
            if (j + 2 < m && i + 1 >= n)
                return 0;
            i = i + 1;
        } else if (!S) {
            // Until the first "*", i and j move together, so the name must agree from its first
            // character.
            if (j >= n || at(i) != static_cast<int64_t>(c))
                return 0;
            i = i + 1;
        } else if (at(i) == static_cast<int64_t>(c)) {
            if (j + 2 < m && i + 1 >= n)
                return 0;
            T += c;
            if (j + 1 == m)
                return EndsWith(N, T) ? 1 : 0;
            i = i + 1;
        } else {
            T += c;
            if (j + 1 == m)
                return EndsWith(N, T) ? 1 : 0;
            // The segment broke off, so it is sought whole from one position before i, since "*"
            // had already moved i on by one. "*AB*" on "XAYABZ": "A" fits at 1, "B" fails at 2,
            // "AB" is found at 3 and the scan goes on at 5.
            const size_t from = i == 0 ? 0 : i - 1;
            const size_t pos = from <= n ? N.find(T, from) : std::u32string::npos;
            if (pos == std::u32string::npos)
                return 0;
            i = pos + T.size() - 1;
            if (i + 1 >= n)
                return 0;
            i = i + 1;
        }
        j = j + 1;
    }
    // Reached only by a pattern without "*" that ends in a literal; the rest of a longer name is
    // not looked at, so "?BC" fits "ABCD".
    return 1;
}

} // namespace

} // namespace vesker
