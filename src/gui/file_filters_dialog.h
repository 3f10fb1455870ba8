// File Filters (resource 158): the patterns that decide which files the explorer lists and
// recovery writes. The dialog edits a copy of the table; closing it puts the listed patterns
// in place and lists the root folder again under them.
#pragma once
#include <string>
#include <vector>

#include "gui/controls/tool_dialog.h"

class QLineEdit;
class QListWidget;
class QPushButton;

namespace vesker {
struct ScanSession;
class DialogSurface;
} // namespace vesker

namespace vesker::gui {

class CFileFiltersDlg : public ToolDialog {
    Q_OBJECT
public:
    CFileFiltersDlg(ScanSession& session, DialogSurface& surface, QWidget* parent = nullptr);

    void OnAdd();
    void OnRemove();
    const std::vector<std::string>& Patterns() const { return patterns_; }

protected:
    // "&Close", Escape and the close box.
    void reject() override;
    void accept() override { reject(); }

private:
    ScanSession& session_;
    DialogSurface& surface_;
    std::vector<std::string> patterns_;
    QLineEdit* edit_ = nullptr;
    QListWidget* list_ = nullptr;
    QPushButton* remove_ = nullptr;
};

} // namespace vesker::gui
