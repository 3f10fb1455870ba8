/*
 * Builds two fixed dialogs from one shared form. The constructor of each concrete dialog sets its
 * window icon and then hands Build a heading and a table of rows, and Build creates the widgets,
 * the buttons and the layout. The texts arrive ready-made in a struct and are copied into labels,
 * so the dialog keeps no link to that struct. Build installs the dialog's layout and therefore
 * runs once per dialog.
 */
#include "gui/info_dialogs.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/file_list_widget.h"
#include "gui/theme_icons.h"
#include "tools/drive_info.h"
#include "tools/properties.h"

namespace vesker::gui {

InfoDialog::InfoDialog(const QString& title, int widthUnits, int heightUnits, QWidget* parent)
    : ToolDialog(title, widthUnits, heightUnits, parent)
{}

// The derived constructor must have set the window icon before this call, because the heading
// shows a picture taken from windowIcon() here and does not follow later changes.
void InfoDialog::Build(const QString& heading, const std::vector<Row>& rows)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    auto* top = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(windowIcon().pixmap(32, 32));
    top->addWidget(icon);
    auto* title = new QLabel(heading, this);
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.15);
    title->setFont(bold);
    title->setStyleSheet(QStringLiteral("color: #1d466f;"));
    top->addWidget(title, 1);
    layout->addLayout(top);
    layout->addWidget(EtchedLine());

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(8);
    // Counts grid rows, not entries of rows, since a separator takes a row of its own. In the
    // properties dialog Name is at 0 with a line at 1, Size at 2, Contains at 3 with a line at 4,
    // and Creation Date at 5.
    int r = 0;
    for (const Row& row : rows) {
        auto* caption = Named(row.captionId, new QLabel(QString::fromLatin1(row.caption), this));
        caption->setStyleSheet(QStringLiteral("color: #44505e;"));
        // The stored length is passed along, so the conversion does not stop at a zero byte.
        auto* value =
            Named(row.valueId,
                  new QLabel(QString::fromUtf8(row.value.data(), static_cast<qsizetype>(row.value.size())), this));
        value->setStyleSheet(QStringLiteral("color: #16324f; font-weight: bold;"));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setWordWrap(true);
        grid->addWidget(caption, r, 0, Qt::AlignTop);
        grid->addWidget(value, r, 1);
        ++r;
        if (row.lineAfter)
            grid->addWidget(EtchedLine(), r++, 0, 1, 2);
    }
    // Spare width goes to the value column, whose labels wrap.
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addWidget(EtchedLine());

    auto* buttons = new QDialogButtonBox(this);
    auto* ok = Named(1, buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole));
    ok->setDefault(true);
    auto* cancel = Named(2, buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole));
    // Escape and the close box still reject the dialog, as QDialog handles them without this
    // button.
    cancel->hide();
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    ApplyResourceSize(true);
}

CDriveInfoDlg::CDriveInfoDlg(const DriveInfoTexts& t, QWidget* parent)
    : InfoDialog(QStringLiteral("Drive Information"), 248, 203, parent)
{
    setWindowIcon(ThemeIcon("drive-harddisk", QStyle::SP_DriveHDIcon));
    Build(QStringLiteral("Mounted file system"),
          {{1073, "File System          :", 1022, t.FileSystem},
           {1058, "Start Sector         :", 1011, t.StartSector},
           {1059, "Directories           :", 1023, t.Directories},
           {1060, "Files                     :", 1024, t.Files},
           {1061, "SPC                     :", 1025, t.Spc},
           {1062, "First FAT              :", 1026, t.FirstFat},
           {1063, "Second FAT        :", 1027, t.SecondFat},
           {1064, "MFT Start            :", 1028, t.MftStart}});
}

CPropertiesDlg::CPropertiesDlg(const PropertiesTexts& t, QWidget* parent)
    : InfoDialog(QStringLiteral("File/Folder Properties"), 237, 204, parent)
{
    // A folder's properties say what it contains; a file's do not.
    const QString name = QString::fromUtf8(t.Name.data(), static_cast<qsizetype>(t.Name.size()));
    // An empty Contains picks the icon by file name, so a folder has to arrive with some text
    // there even when it holds nothing.
    setWindowIcon(t.Contains.empty() ? FileNameIcon(name) : FolderIcon());
    Build(QString::fromUtf8(t.Name.data(), static_cast<qsizetype>(t.Name.size())),
          {{1073, "Name :", 1012, t.Name, true},
           {1058, "Size                            :", 1011, t.Size},
           {1059, "Contains                     :", 1013, t.Contains, true},
           {1060, "Creation Date              :", 1015, t.Created},
           {1061, "Modification Date       :", 1014, t.Modified, true},
           {1062, "State                          :", 1016, t.State}});
}

} // namespace vesker::gui
