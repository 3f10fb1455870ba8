#include "cli/cli_common.h"

#include <iostream>

namespace vesker::cli {

std::string Latin1ToUtf8(const std::string& s)
{
    std::string out;
    out.reserve(s.size());
    for (unsigned char c : s) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

void PrintJson(const nlohmann::json& doc)
{
    std::cout << doc.dump(2) << "\n";
}

} // namespace vesker::cli
