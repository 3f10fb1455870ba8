// The Open With chooser: the applications the desktop offers for the file's type (the
// recommended ones first), or a program file picked from the disk.
#pragma once
#include <string>
#include <vector>

#include "app/dialog_surface.h"
#include "gui/controls/tool_dialog.h"

class QListWidget;
class QPushButton;

namespace vesker::gui {

class COpenWithDlg : public ToolDialog {
    Q_OBJECT
public:
    COpenWithDlg(const std::string& path, const std::string& mimeType, const std::vector<ApplicationChoice>& apps,
                 QWidget* parent = nullptr);

    // The index of the application chosen, DialogSurface::kChoseProgramFile with the program,
    // or -1.
    int Run(std::string* program);
    QListWidget* List() const { return list_; }

    static constexpr const char* kBrowseTitle = "Choose the program that opens the file";

private:
    void OnBrowse();
    QListWidget* list_ = nullptr;
    QPushButton* ok_ = nullptr;
    std::string program_;
};

} // namespace vesker::gui
