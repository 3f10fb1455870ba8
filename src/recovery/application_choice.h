// The Open With chooser as Open sees it: the applications the desktop offers for a file, and
// whoever picks one of them (a dialog in the wizard, a queued answer in tests).
#pragma once
#include <string>
#include <vector>

namespace vesker {

// An application that the desktop offers for a file, as the Open With chooser lists it.
struct ApplicationChoice {
    std::string name;
    std::string icon;         // a theme icon name or an icon file; may be empty
    bool isDefault = false;   // the type's default application
    bool recommended = false; // associated with the file's type
};

class ApplicationChooser {
public:
    virtual ~ApplicationChooser() = default;
    // The choice for the file at path: the index of the application chosen, kChoseProgramFile
    // with *program set to a program file the user picked, or -1 (cancelled).
    static constexpr int kChoseProgramFile = -2;
    virtual int ChooseApplication(const std::string& path, const std::string& typeName,
                                  const std::vector<ApplicationChoice>& apps, std::string* program) = 0;
};

} // namespace vesker
