// What a long engine operation reports while it runs, and how it is asked to stop. Engines know
// nothing of windows: the wizard turns a report into its information panel, status line and bar;
// the command line into its progress line; tests record it or ignore it.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

namespace vesker {

// The counters an operation keeps up to date, in the order the information panel lists them.
enum class ProgressField { Value1 = 1, Value2, Value3, Value4, Value5 };

class ProgressSink {
public:
    virtual ~ProgressSink() = default;
    // The phase or status text ("Reading Sector 12 Of 400", "Step 3 / 5 ....").
    virtual void Status(const std::string& /*text*/) {}
    // One counter of the operation (folders found, files found, the sector being read, a name).
    virtual void Field(ProgressField /*field*/, const std::string& /*text*/) {}
    // Capped percentage of the whole, 0..99 while running.
    virtual void Percent(int /*percent*/) {}
    // Whether the bar is shown at all (some phases hide it).
    virtual void ShowBar(bool /*visible*/) {}
};

// A sink that drops every report, for callers that need none.
inline ProgressSink& NoProgress()
{
    static ProgressSink sink;
    return sink;
}

// A stop request belongs to the job it was made for: the token looks at that job's flag only.
class StopToken {
public:
    StopToken() = default;
    explicit StopToken(const std::atomic<int>* flag) : flag_(flag) {}
    bool Requested() const { return flag_ != nullptr && flag_->load() == 1; }

private:
    const std::atomic<int>* flag_ = nullptr;
};

// done * 100 / total in integer arithmetic, at most 99; 0 when total is 0.
int CappedPercent(uint64_t done, uint64_t total);

} // namespace vesker
