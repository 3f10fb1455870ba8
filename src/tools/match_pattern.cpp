// The scan keeps i (position in the name), j (position in the pattern), S (a "*" has been
// passed) and T, the literal segment gathered since the last "*". A position at or past the end
// of the name reads as no character, so comparisons there simply fail.
#include "tools/match_pattern.h"

namespace vesker {

namespace {

bool EndsWith(const std::string& s, const std::string& tail)
{
    return tail.size() <= s.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

std::string UpperCaseName(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

int MatchPattern(const std::string& name, const std::string& patternIn)
{
    const std::string& N = name;
    const size_t n = N.size();
    if (n == 0 || patternIn.empty())
        return 0;
    const bool hasStar = patternIn.find('*') != std::string::npos;
    const bool hasQuestion = patternIn.find('?') != std::string::npos;
    if (!hasStar && n < patternIn.size())
        return 0;
    if (patternIn == "*")
        return 1;
    if (patternIn == "*.*")
        return N.find('.') != std::string::npos ? 1 : 0;
    if (!hasStar && !hasQuestion)
        return N.find(patternIn) != std::string::npos ? 1 : 0;

    std::string P = patternIn;
    while (P.size() >= 2 && P[P.size() - 1] == '*' && P[P.size() - 2] == '*')
        P.pop_back();
    const size_t m = P.size();
    // -1 stands for "no character" past the end of the name.
    auto at = [&](size_t k) -> int { return k < n ? static_cast<unsigned char>(N[k]) : -1; };

    size_t i = 0;
    std::string T;
    bool S = false;
    size_t j = 0;
    while (j < m) {
        const char c = P[j];
        if (c == '*') {
            T.clear();
            S = true;
            if (j + 1 >= m)
                return 1;
            const size_t j0 = j;
            char d = P[j + 1];
            while (d == '*' || d == '?') {
                j = j + 1;
                if (j + 1 > m)
                    return 1;
                d = P[j];
            }
            if (j + 1 == m)
                return at(n - 1) == static_cast<unsigned char>(d) ? 1 : 0;
            if (j0 < j)
                j = j - 1;
            i = i + 1;
            if (i >= n && j + 1 < m) {
                const bool ok = j + 2 == m && P[j] == '*' && j + 1 <= n && N.find(d, j + 1) != std::string::npos;
                return ok ? 1 : 0;
            }
        } else if (c == '?') {
            if (j + 1 == m) {
                T += '?';
                std::string tail = T.size() >= n ? N : N.substr(n - T.size());
                tail.back() = '?';
                return tail == T ? 1 : 0;
            }
            if (i + 1 > m && j + 1 < m)
                return 0;
            if (j + 2 < m && i + 1 >= n)
                return 0;
            i = i + 1;
        } else if (!S) {
            if (j >= n || at(i) != static_cast<unsigned char>(c))
                return 0;
            i = i + 1;
        } else if (at(i) == static_cast<unsigned char>(c)) {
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
            const size_t from = i == 0 ? 0 : i - 1;
            const size_t pos = from <= n ? N.find(T, from) : std::string::npos;
            if (pos == std::string::npos)
                return 0;
            i = pos + T.size() - 1;
            if (i + 1 >= n)
                return 0;
            i = i + 1;
        }
        j = j + 1;
    }
    return 1;
}

} // namespace vesker
