// Recovery Settings (resource 239): sectors per read and retries on a bad sector from two
// lists, the duplicate-file and deleted-file policies from two radio groups, the code page of
// FAT short names and the zone of FAT times. OK stores them, Cancel leaves them as they were.
// Two boxes: whether Recover All takes NTFS metafiles, and whether alternate data streams are
// written.
#pragma once
#include "gui/controls/tool_dialog.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;

namespace vesker {
struct RecoverySettings;
struct FatZone;
} // namespace vesker

namespace vesker::gui {

class CRecoverySettingsDlg : public ToolDialog {
    Q_OBJECT
public:
    // zone, when given, is the time zone FAT times are taken in (for the recovered files' times).
    CRecoverySettingsDlg(RecoverySettings& settings, QWidget* parent = nullptr, FatZone* zone = nullptr);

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
    QComboBox* codePage_ = nullptr;
    FatZone* zone_ = nullptr;
    QLineEdit* zoneEdit_ = nullptr;
};

} // namespace vesker::gui
