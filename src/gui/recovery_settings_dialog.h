// Recovery Settings (resource 239): sectors per read and retries on a bad sector from two
// lists, the duplicate-file and deleted-file policies from two radio groups. OK stores them,
// Cancel leaves them as they were. Two boxes: whether Recover All takes NTFS metafiles, and
// whether alternate data streams are written.
#pragma once
#include "gui/controls/tool_dialog.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;

namespace vesker {
struct RecoverySettings;
}

namespace vesker::gui {

class CRecoverySettingsDlg : public ToolDialog {
    Q_OBJECT
public:
    CRecoverySettingsDlg(RecoverySettings& settings, QWidget* parent = nullptr);

protected:
    void accept() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    RecoverySettings& settings_;
    QComboBox* sectors_ = nullptr;
    QComboBox* retries_ = nullptr;
    QButtonGroup* duplicate_ = nullptr;
    QButtonGroup* deleted_ = nullptr;
    QCheckBox* systemFiles_ = nullptr;
    QCheckBox* streams_ = nullptr;
};

} // namespace vesker::gui
