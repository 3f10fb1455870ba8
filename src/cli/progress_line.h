// The progress of a whole command on stderr: on a terminal one line redrawn in place (a bar over
// the whole job, the phase, its counts, the rate and the time left), erased at the end; with
// --progress plain lines instead; nothing with --quiet or when stderr is no terminal.
//
// A command names its phases and the share of the job each takes; the engines' reports fill
// the current phase. An engine that starts its percentage again (a new step of its own) moves
// on inside the phase instead of sending the bar back.
#pragma once
#include <chrono>
#include <cstdint>
#include <string>

namespace vesker::cli {

struct GlobalOptions;

class ProgressLine {
public:
    // The one line of the process.
    static ProgressLine& Get();
    // The options decide at the first report whether and how the line is drawn.
    void Configure(const GlobalOptions& opts);
    // For tests: a terminal of the given width, whatever stderr is.
    void ConfigureForTerminal(int width);

    // The next reports fill [from, to) of the job (fractions of 1).
    void Phase(const std::string& name, double from, double to);
    // The engine's status text; "N Of M" and "N \ M" in it are taken as the phase's counts.
    void Status(const std::string& text);
    // The engine's percentage of its current step.
    void Percent(int percent);
    // Counts a command knows itself (files written of all), with the unit it counts in; bytes
    // (unit "bytes") are shown in IEC units.
    void Count(uint64_t done, uint64_t total, const std::string& unit);
    // Erases the drawn line (before a message, or at the end).
    void Clear();
    // The job is over: the line goes.
    void Finish();

    // What the line would show now, without the terminal's control codes (for tests).
    std::string Text(int width) const;

private:
    void Draw(bool force);
    double Fraction() const;
    bool Shown();
    const GlobalOptions* opts_ = nullptr;
    bool configured_ = false;
    bool show_ = false;
    bool terminal_ = false;
    int width_ = 0; // 0: ask the terminal
    bool drawn_ = false;
    std::string phase_;
    std::string status_;
    double from_ = 0, to_ = 1;
    double stepBase_ = 0; // the share of the phase the engine's earlier steps filled
    double inPhase_ = 0;  // of the phase, 0..1
    int lastPercent_ = -1;
    uint64_t done_ = 0, total_ = 0;
    std::string unit_;
    std::chrono::steady_clock::time_point start_ {};
    std::chrono::steady_clock::time_point countStart_ {};
    uint64_t countStartDone_ = 0;
    std::chrono::steady_clock::time_point lastDraw_ {};
    int lastPlain_ = -1;
    bool started_ = false;
};

} // namespace vesker::cli
