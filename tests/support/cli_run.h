// Runs vesker-cli as a separate process, as a user or a script would, and keeps its stdout.
#pragma once
#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>
#include <fcntl.h>
#include <vector>

namespace vesker::test {

struct CliResult {
    int status = -1; // exit status, -1 when it did not exit normally
    std::string out;
};

// A shell command's standard output and exit status.
inline CliResult RunShell(const std::string& cmd)
{
    FILE* p = ::popen(cmd.c_str(), "r");
    CliResult r;
    if (!p)
        return r;
    std::array<char, 4096> buf {};
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0)
        r.out.append(buf.data(), n);
    const int st = ::pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// The same output without its trailing newlines.
inline std::string ShellLine(const std::string& cmd)
{
    std::string out = RunShell(cmd).out;
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

// The command's standard output; with errorsToo its standard error as well, else dropped.
inline CliResult RunCli(const std::string& args, bool errorsToo = false)
{
    return RunShell(std::string(VESKER_CLI_PATH) + " " + args + (errorsToo ? " 2>&1" : " 2>/dev/null"));
}

// A word for the shell, quoted.
inline std::string Quoted(const std::string& s)
{
    std::string q = "'";
    for (const char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Starts argv[0] with its stdout and stderr written to the two files and returns its pid, for a
// test that must act on the process while it runs (a signal, a gate).
inline pid_t StartWithOutput(const std::vector<std::string>& argv, const std::string& outPath,
                             const std::string& errPath)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(out, 1);
        ::dup2(err, 2);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    return pid;
}

struct CliFullResult {
    int status = -1;
    std::string out;
    std::string err;
    // The first line of stderr, without its newline.
    std::string FirstErrLine() const { return err.substr(0, err.find('\n')); }
};

// Runs vesker-cli with args (already quoted for the shell) and keeps stdout and stderr apart.
inline CliFullResult RunCliFull(const std::string& args)
{
    char tmpl[] = "/tmp/vesker-cli-err-XXXXXX";
    const int fd = ::mkstemp(tmpl);
    CliFullResult r;
    if (fd < 0)
        return r;
    ::close(fd);
    const std::string cmd = std::string(VESKER_CLI_PATH) + " " + args + " 2>" + tmpl + " </dev/null";
    FILE* p = ::popen(cmd.c_str(), "r");
    if (p) {
        std::array<char, 4096> buf {};
        size_t n;
        while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0)
            r.out.append(buf.data(), n);
        const int st = ::pclose(p);
        r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    if (FILE* e = std::fopen(tmpl, "rb")) {
        std::array<char, 4096> buf {};
        size_t n;
        while ((n = std::fread(buf.data(), 1, buf.size(), e)) > 0)
            r.err.append(buf.data(), n);
        std::fclose(e);
    }
    std::remove(tmpl);
    return r;
}

} // namespace vesker::test
