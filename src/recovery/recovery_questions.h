// The questions a recovery asks while it runs ("Error creating file : … Continue Recovery ? ").
// The engine words them; its caller decides how they are asked (a Yes/No box in the wizard, the
// answer given on the command line) and the run goes on or stops by the answer.
#pragma once
#include <string>

namespace vesker {

class RecoveryQuestions {
public:
    virtual ~RecoveryQuestions() = default;
    // True to go on with the run, false to stop it.
    virtual bool Continue(const std::string& text) = 0;
};

} // namespace vesker
