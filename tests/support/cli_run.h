// Runs vesker-cli as a separate process, as a user or a script would, and keeps its stdout.
#pragma once
#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace vesker::test {

struct CliResult {
    int status = -1; // exit status, -1 when it did not exit normally
    std::string out;
};

// The command's standard output; with errorsToo its standard error as well, else dropped.
inline CliResult RunCli(const std::string& args, bool errorsToo = false)
{
    std::string cmd = std::string(VESKER_CLI_PATH) + " " + args + (errorsToo ? " 2>&1" : " 2>/dev/null");
    FILE* p = ::popen(cmd.c_str(), "r");
    CliResult r;
    if (!p)
        return r;
    std::array<char, 4096> buf {};
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0)
        r.out.append(buf.data(), n);
    int st = ::pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

} // namespace vesker::test
