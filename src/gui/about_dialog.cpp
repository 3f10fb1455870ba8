/*
 * Builds a small fixed box with the application icon beside the version and a note, and an OK
 * button that accepts the dialog.
 */
#include "gui/about_dialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "gui/theme_icons.h"

namespace vesker::gui {

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("About Ostrand Vesker for FAT and NTFS"));
    auto* icon = new QLabel(this);
    icon->setPixmap(ApplicationIcon().pixmap(48, 48));
    auto* version = new QLabel(QStringLiteral("Ostrand Vesker for FAT and NTFS Version " VESKER_VERSION), this);
    // The version label is the one widget here with an object name, so it can be found by it.
    version->setObjectName(QStringLiteral("1012"));
    QFont bold = version->font();
    bold.setBold(true);
    version->setFont(bold);
    auto* note = new QLabel(QStringLiteral("Reads disks and disk images without writing to them."), this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* text = new QVBoxLayout;
    text->addWidget(version);
    text->addWidget(note);
    auto* row = new QHBoxLayout;
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addLayout(text, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
    // The size hint comes from the finished layout and the bold font, so this has to stay last; a
    // widget added later would not enlarge the box.
    setFixedSize(sizeHint());
}

} // namespace vesker::gui
