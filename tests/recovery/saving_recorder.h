// A Saving dialog double: keeps every label text, progress position and the run's totals, and
// can press Skip File or Stop Saving when the progress of a file first passes a chosen value.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "recovery/file_extract.h"

namespace vesker::test {

class SavingRecorder : public SavingView {
public:
    void SetSavingText(SavingText which, const std::string& text) override { texts[which].push_back(text); }
    void SetSavingProgress(int position) override
    {
        progress.push_back(position);
        if (onProgress)
            onProgress(position);
    }
    void SetSavingTotals(const SavingTotals& t) override { totals.push_back(t); }
    void SavingSummary(const RecoverySummary&, const RecoveryPlan&) override { summaryBeforeFinish = finished == 0; }
    void SavingFinished() override { ++finished; }

    std::map<SavingText, std::vector<std::string>> texts;
    std::vector<int> progress;
    std::vector<SavingTotals> totals;
    bool summaryBeforeFinish = false;
    std::function<void(int)> onProgress;
    int finished = 0;
};

} // namespace vesker::test
