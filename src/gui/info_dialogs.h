// The two read-only dialogs of the explorer: Drive Information (resource 152) with the
// mounted file system's numbers, and File/Folder Properties (resource 156) of the selected row.
#pragma once
#include <vector>

#include "gui/controls/tool_dialog.h"

class QGridLayout;

namespace vesker {
struct DriveInfoTexts;
struct PropertiesTexts;
} // namespace vesker

namespace vesker::gui {

// Caption and value labels in rows, groups parted by etched lines, "OK" and a hidden Cancel.
class InfoDialog : public ToolDialog {
    Q_OBJECT
protected:
    InfoDialog(const QString& title, int widthUnits, int heightUnits, QWidget* parent);
    struct Row {
        int captionId;
        const char* caption;
        int valueId;
        std::string value;
        bool lineAfter = false;
    };
    void Build(const QString& heading, const std::vector<Row>& rows);
};

class CDriveInfoDlg : public InfoDialog {
    Q_OBJECT
public:
    CDriveInfoDlg(const DriveInfoTexts& texts, QWidget* parent = nullptr);
};

class CPropertiesDlg : public InfoDialog {
    Q_OBJECT
public:
    CPropertiesDlg(const PropertiesTexts& texts, QWidget* parent = nullptr);
};

} // namespace vesker::gui
