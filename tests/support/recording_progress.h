// A progress sink that keeps what an engine reported, for tests that run an engine without a
// window: every status text, the last text of each field, every percentage.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "disk/progress.h"

namespace vesker::test {

class RecordingProgress : public ProgressSink {
public:
    void Status(const std::string& text) override { statuses.push_back(text); }
    void Field(ProgressField field, const std::string& text) override { fields[field] = text; }
    void Percent(int percent) override { percents.push_back(percent); }
    void ShowBar(bool visible) override { bars.push_back(visible); }

    std::string FieldText(ProgressField field) const
    {
        auto it = fields.find(field);
        return it == fields.end() ? std::string() : it->second;
    }

    std::vector<std::string> statuses;
    std::map<ProgressField, std::string> fields;
    std::vector<int> percents;
    std::vector<bool> bars;
};

} // namespace vesker::test
