/*
 * Turns the reports of a running job into one fraction and draws it on stderr. Phase sets the
 * stretch of the job that later reports fill; Status, Percent and Count raise the share done
 * inside it, and Fraction maps that share onto the stretch. Each report ends in Draw, which asks
 * Shown whether output is wanted, limits how often it appears and prints what Text composes.
 * Configure has to come first, since without options nothing is shown.
 */
#include "cli/progress_line.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iostream>
#include <sys/ioctl.h>
#include <unistd.h>

#include "cli/cli_common.h"

namespace vesker::cli {

namespace {

using Clock = std::chrono::steady_clock;

// The two numbers of "Reading Sector 12 Of 400" or "Assign MFT numbers 3 \ 9", and the text
// before them as the step's name.
bool ParseCounts(const std::string& text, std::string& label, uint64_t& done, uint64_t& total)
{
    static const char* const kSeparators[] = {" Of ", " of ", " \\ ", " / "};
    for (const char* sep : kSeparators) {
        const size_t at = text.rfind(sep);
        if (at == std::string::npos)
            continue;
        // Both numbers are found by walking outwards from the separator, so "Reading Sector 12 Of
        // 400" gives 12, 400 and "Reading Sector". A separator without digits on both sides, or a
        // text that starts with the number, is passed over.
        size_t a = at;
        while (a > 0 && std::isdigit(static_cast<unsigned char>(text[a - 1])))
            --a;
        const size_t b = at + std::char_traits<char>::length(sep);
        size_t e = b;
        while (e < text.size() && std::isdigit(static_cast<unsigned char>(text[e])))
            ++e;
        if (a == at || e == b || a == 0)
            continue;
        done = std::stoull(text.substr(a, at - a));
        total = std::stoull(text.substr(b, e - b));
        label = text.substr(0, a - 1);
        return true;
    }
    return false;
}

// "Step 3 / 5 ...." as the engine's own share of its work.
bool ParseStep(const std::string& text, int& step, int& steps)
{
    return std::sscanf(text.c_str(), "Step %d / %d", &step, &steps) == 2 && step >= 1 && steps >= step;
}

std::string Trimmed(std::string s)
{
    while (!s.empty() && (s.back() == '.' || s.back() == ' '))
        s.pop_back();
    return s;
}

std::string Grouped(uint64_t v)
{
    std::string s = std::to_string(v);
    // Working from the right keeps the remaining positions valid: 1234567 becomes 1234,567 and
    // then 1,234,567. Stopping above 0 avoids a leading comma on 123.
    for (int i = static_cast<int>(s.size()) - 3; i > 0; i -= 3)
        s.insert(static_cast<size_t>(i), ",");
    return s;
}

std::string Duration(double seconds)
{
    // Rounded before it is split, so 59.6 seconds print as 1:00; 3725 print as 1:02:05.
    const auto s = static_cast<long long>(seconds + 0.5);
    char buf[32];
    if (s >= 3600)
        std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(buf, sizeof buf, "%lld:%02lld", s / 60, s % 60);
    return buf;
}

// Characters, not bytes, of UTF-8 text cut to width.
std::string CutToWidth(const std::string& s, size_t width)
{
    size_t chars = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a character. The cut falls only where a new one
        // begins, so none is split.
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            if (chars == width)
                return s.substr(0, i);
            ++chars;
        }
    }
    return s;
}

} // namespace

ProgressLine& ProgressLine::Get()
{
    static ProgressLine line;
    return line;
}

void ProgressLine::Configure(const GlobalOptions& opts)
{
    // Only the address is kept: opts must still be alive when Shown first reads it.
    opts_ = &opts;
    configured_ = false;
    start_ = Clock::now();
}

bool ProgressLine::Shown()
{
    if (!configured_ && opts_) {
        configured_ = true;
        terminal_ = ::isatty(STDERR_FILENO) == 1;
        show_ = !opts_->quiet && (terminal_ || opts_->progress);
    }
    return show_;
}

void ProgressLine::ConfigureForTerminal(int width)
{
    configured_ = true;
    terminal_ = true;
    show_ = true;
    width_ = width;
    start_ = Clock::now();
}

void ProgressLine::Phase(const std::string& name, double from, double to)
{
    if (!started_) {
        started_ = true;
        start_ = Clock::now();
    }
    phase_ = name;
    // Fraction still uses the old phase here, so this must come before to_ and inPhase_ change.
    from_ = std::max(from, Fraction()); // never back
    to_ = std::max(to, from_);
    stepBase_ = 0;
    inPhase_ = 0;
    lastPercent_ = -1;
    status_.clear();
    done_ = total_ = 0;
    unit_.clear();
    Draw(true);
}

void ProgressLine::Status(const std::string& text)
{
    std::string label;
    uint64_t done = 0, total = 0;
    int step = 0, steps = 0;
    // Tried before ParseCounts, which would also accept the " / " of a step text. Step 3 of 5 puts
    // the base at 2/5, and the percentage starts afresh from there.
    if (ParseStep(text, step, steps)) {
        status_ = "step " + std::to_string(step) + " of " + std::to_string(steps);
        stepBase_ = std::max(stepBase_, static_cast<double>(step - 1) / steps);
        inPhase_ = std::max(inPhase_, stepBase_);
        lastPercent_ = -1;
    } else if (ParseCounts(text, label, done, total)) {
        status_ = Trimmed(label);
        Count(done, total, "");
        return;
    } else {
        status_ = Trimmed(text);
        done_ = total_ = 0; // counts of an earlier step are stale now
    }
    Draw(false);
}

void ProgressLine::Percent(int percent)
{
    percent = std::clamp(percent, 0, 100);
    // A drop of more than 10 points counts as a new step; a smaller one is ignored. If the phase
    // stood at 0.6, the new step gets half of the remaining 0.4, so its 50 percent gives 0.7.
    if (lastPercent_ >= 0 && percent + 10 < lastPercent_) {
        // The engine began a step of its own: the rest of the phase is shared out again, half
        // to this step, so that the bar keeps going forward whatever the number of steps.
        stepBase_ = inPhase_;
    }
    lastPercent_ = percent;
    const double remaining = 1.0 - stepBase_;
    const double share = stepBase_ > 0 ? remaining / 2 : remaining;
    inPhase_ = std::max(inPhase_, stepBase_ + share * percent / 100.0);
    Draw(false);
}

void ProgressLine::Count(uint64_t done, uint64_t total, const std::string& unit)
{
    // A new series of counts restarts the rate, which would otherwise mix two steps or units.
    if (total_ == 0 || done < done_ || unit != unit_ || total != total_) {
        countStart_ = Clock::now();
        countStartDone_ = done;
    }
    done_ = done;
    total_ = total;
    unit_ = unit;
    // Counts move the bar only while the phase has had no percentage or step, which take
    // precedence.
    if (total > 0 && lastPercent_ < 0 && stepBase_ == 0)
        inPhase_ = std::max(inPhase_, std::min(1.0, static_cast<double>(done) / static_cast<double>(total)));
    Draw(false);
}

double ProgressLine::Fraction() const
{
    return from_ + (to_ - from_) * std::min(1.0, inPhase_);
}

std::string ProgressLine::Text(int width) const
{
    const double f = std::clamp(Fraction(), 0.0, 1.0);
    const int barWidth = 20;
    const int filled = static_cast<int>(f * barWidth);
    std::string line = "[" + std::string(static_cast<size_t>(filled), '#') +
        std::string(static_cast<size_t>(barWidth - filled), '-') + "]";
    char pct[8];
    std::snprintf(pct, sizeof pct, "%3d%%", static_cast<int>(f * 100));
    line += " ";
    line += pct;
    line += " " + phase_;
    if (!status_.empty())
        line += ": " + TerminalText(status_);
    const double elapsed = std::chrono::duration<double>(Clock::now() - start_).count();
    if (total_ > 0) {
        const bool bytes = unit_ == "bytes";
        line += "  " + (bytes ? SizeText(done_, false) : Grouped(done_)) + "/" +
            (bytes ? SizeText(total_, false) : Grouped(total_));
        if (!bytes && !unit_.empty())
            line += " " + unit_;
        const double counted = std::chrono::duration<double>(Clock::now() - countStart_).count();
        // The rate waits for a full second of counting, and leaves out what was done before the
        // series began.
        if (counted >= 1.0 && done_ > countStartDone_) {
            const auto rate = static_cast<uint64_t>(static_cast<double>(done_ - countStartDone_) / counted);
            line += "  " + (bytes ? SizeText(rate, false) : Grouped(rate)) + "/s";
        }
    }
    // Assumes the rest runs at the average pace so far: 30 seconds at a fraction of 0.25 leave
    // 1:30. Very early fractions would give wild estimates.
    if (f > 0.01 && f < 1.0 && elapsed >= 2.0)
        line += "  " + Duration(elapsed * (1.0 - f) / f) + " left";
    // One column stays free so that the line does not wrap; a carriage return could not go back
    // over a wrapped row. Width 0 means uncut.
    return width > 0 ? CutToWidth(line, static_cast<size_t>(width - 1)) : line;
}

void ProgressLine::Draw(bool force)
{
    if (!Shown())
        return;
    if (terminal_) {
        const auto now = Clock::now();
        // At most ten redraws a second, except for a new phase or after Clear, when nothing is on
        // screen.
        if (!force && drawn_ && now - lastDraw_ < std::chrono::milliseconds(100))
            return;
        lastDraw_ = now;
        int width = width_;
        if (width <= 0) {
            winsize ws {};
            // Asked at each redraw, so a resized window is followed; 80 columns serve when the
            // terminal gives no size.
            width = ::ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 ? ws.ws_col : 80;
        }
        std::cerr << "\r\033[K" << Text(width) << std::flush;
        drawn_ = true;
        return;
    }
    // Plain lines: one at each phase and at each whole percent of the job.
    const int p = static_cast<int>(Fraction() * 100);
    if (!force && p == lastPlain_)
        return;
    lastPlain_ = p;
    std::cerr << Text(0) << "\n";
}

void ProgressLine::Clear()
{
    // Plain lines leave drawn_ false, so no control codes reach a log.
    if (drawn_) {
        std::cerr << "\r\033[K" << std::flush;
        drawn_ = false;
    }
}

void ProgressLine::Finish()
{
    Clear();
    phase_.clear();
    status_.clear();
}

} // namespace vesker::cli
