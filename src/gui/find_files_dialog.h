// Find File(s) (resource 159): a pattern, the results with their path and size, and a search
// that runs on its own thread while the dialog stays responsive. Stop Search pauses the
// search and asks; Cancel (Escape, the close box) is ignored while a search runs. A double
// click on a result closes the dialog with that result chosen, for the explorer to show it;
// Recover writes the selected results out as the explorer's Recover Selected does.
#pragma once
#include <QTimer>

#include "gui/controls/tool_dialog.h"
#include "tools/find_files.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace vesker {
struct ScanSession;
class DialogSurface;
} // namespace vesker

namespace vesker::gui {

constexpr int kFindRecoverButton = 1037;

class CFindFilesDlg : public ToolDialog {
    Q_OBJECT
public:
    CFindFilesDlg(ScanSession& session, DialogSurface& surface, QWidget* parent = nullptr);
    ~CFindFilesDlg() override;

    void OnStartSearch();
    void OnStopSearch();
    void OnRecover();
    bool Searching() { return search_.Running(); }
    FindFilesSearch& Search() { return search_; }
    QTreeWidget* Results() const { return results_; }
    // The hit the user opened with a double click (the dialog then closes), if any.
    const FindHit* Chosen() const { return chosen_ >= 0 ? &hits_[static_cast<size_t>(chosen_)] : nullptr; }

    static constexpr const char* kStopQuestion = "Do you want to stop file searching ?";

protected:
    void reject() override;

private:
    void TakeHits();
    void SearchEnded();
    void UpdateRecover();

    ScanSession& session_;
    DialogSurface& surface_;
    FindFilesSearch search_;
    QTimer poll_;
    QLineEdit* pattern_ = nullptr;
    QTreeWidget* results_ = nullptr;
    QLabel* lastFile_ = nullptr;
    QLabel* filesFound_ = nullptr;
    QPushButton* start_ = nullptr;
    QPushButton* stop_ = nullptr;
    QPushButton* recover_ = nullptr;
    bool asking_ = false;
    std::vector<FindHit> hits_;
    int chosen_ = -1;
};

} // namespace vesker::gui
