/*
 * Offers a list of applications and reports the choice as an index into the caller's vector. The
 * constructor fills the list with heading rows and application rows, and only the latter carry an
 * index under kIndexRole; the Open button, the double click and Run test for that index to tell
 * them apart. OnBrowse is the second way out: it stores a program path and ends the dialog with a
 * result code of its own, which Run checks before it looks at the list.
 */
#include "gui/open_with_dialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMimeDatabase>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/file_list_widget.h"
#include "gui/theme_icons.h"

namespace vesker::gui {

namespace {

constexpr int kIndexRole = Qt::UserRole + 1;

// An empty name gives the generic program icon, a name starting with a slash is loaded as an image
// file, and anything else is looked up in the icon theme, with the generic icon again if the theme
// lacks it.
QIcon AppIcon(const std::string& icon)
{
    const QString name = QString::fromStdString(icon);
    if (name.isEmpty())
        return ThemeIcon("application-x-executable", QStyle::SP_FileIcon);
    if (name.startsWith(QLatin1Char('/')))
        return QIcon(name);
    const QIcon themed = QIcon::fromTheme(name);
    return themed.isNull() ? ThemeIcon("application-x-executable", QStyle::SP_FileIcon) : themed;
}

void Heading(QListWidget* list, const QString& text)
{
    auto* item = new QListWidgetItem(text, list);
    QFont bold = item->font();
    bold.setBold(true);
    item->setFont(bold);
    item->setFlags(Qt::NoItemFlags);
    item->setForeground(QColor(0x1d, 0x46, 0x6f));
}

} // namespace

COpenWithDlg::COpenWithDlg(const std::string& path, const std::string& mimeType,
                           const std::vector<ApplicationChoice>& apps, QWidget* parent)
    : ToolDialog(QStringLiteral("Open With"), 260, 220, parent)
{
    const QString file = QFileInfo(QString::fromStdString(path)).fileName();
    const QMimeType type = QMimeDatabase().mimeTypeForName(QString::fromStdString(mimeType));
    const QString typeName =
        type.isValid() && !type.comment().isEmpty() ? type.comment() : QString::fromStdString(mimeType);

    auto* head = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(FileNameIcon(file).pixmap(32, 32));
    head->addWidget(icon);
    // Both texts are escaped because the label holds HTML, and the two-argument arg() fills both
    // places in one pass, so a %2 inside a file name stays as it is.
    auto* text = new QLabel(QStringLiteral("Choose the program you want to use to open this file:<br><b>%1</b> (%2)")
                                .arg(file.toHtmlEscaped(), typeName.toHtmlEscaped()),
                            this);
    text->setWordWrap(true);
    head->addWidget(text, 1);

    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("applications"));
    list_->setIconSize(QSize(24, 24));
    bool headed = false;
    bool othersHeaded = false;
    // Each heading is added once, before the first program of its kind, so apps must come grouped.
    // Two recommended programs and one other give heading, 0, 1, heading, 2: list row 4 carries
    // index 2.
    for (size_t i = 0; i < apps.size(); ++i) {
        if (apps[i].recommended && !headed) {
            Heading(list_, QStringLiteral("Recommended Programs"));
            headed = true;
        }
        if (!apps[i].recommended && !othersHeaded) {
            Heading(list_, QStringLiteral("Other Programs"));
            othersHeaded = true;
        }
        QString name = QString::fromStdString(apps[i].name);
        if (apps[i].isDefault)
            name += QStringLiteral("  (default)");
        auto* item = new QListWidgetItem(AppIcon(apps[i].icon), name, list_);
        item->setData(kIndexRole, static_cast<int>(i));
    }

    auto* buttons = new QDialogButtonBox(this);
    ok_ = buttons->addButton(QStringLiteral("&Open"), QDialogButtonBox::AcceptRole);
    ok_->setObjectName(QStringLiteral("1"));
    ok_->setEnabled(false);
    auto* browse = buttons->addButton(QStringLiteral("&Browse..."), QDialogButtonBox::ActionRole);
    browse->setObjectName(QStringLiteral("browse"));
    auto* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(browse, &QPushButton::clicked, this, &COpenWithDlg::OnBrowse);
    connect(list_, &QListWidget::currentItemChanged, this,
            [this](QListWidgetItem* item) { ok_->setEnabled(item && item->data(kIndexRole).isValid()); });
    connect(list_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        if (item->data(kIndexRole).isValid())
            accept();
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 14, 12, 12);
    layout->addLayout(head);
    layout->addWidget(list_, 1);
    layout->addWidget(buttons);
    // Preselects the first program, not the heading above it. The connections are already made, so
    // this also enables Open; with no programs it stays disabled and Browse remains.
    for (int r = 0; r < list_->count(); ++r)
        if (list_->item(r)->data(kIndexRole).isValid()) {
            list_->setCurrentRow(r);
            break;
        }
    ApplyResourceSize();
}

void COpenWithDlg::OnBrowse()
{
    QFileDialog dialog(this, QString::fromLatin1(kBrowseTitle), QStringLiteral("/usr/bin"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setFilter(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Executable);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QFileInfo chosen(dialog.selectedFiles().first());
    // Anything but an executable file is ignored, and the chooser stays open.
    if (!chosen.isFile() || !chosen.isExecutable())
        return;
    program_ = chosen.absoluteFilePath().toStdString();
    // A code different from Accepted and Rejected lets Run tell a browsed program from a list
    // choice; program_ has to be set first.
    done(QDialog::Accepted + 1);
}

int COpenWithDlg::Run(std::string* program)
{
    const int result = exec();
    if (result == QDialog::Accepted + 1) {
        // The caller may pass null and still learns that a program file was chosen.
        if (program)
            *program = program_;
        return DialogSurface::kChoseProgramFile;
    }
    if (result != QDialog::Accepted || !list_->currentItem())
        return -1;
    const QVariant index = list_->currentItem()->data(kIndexRole);
    return index.isValid() ? index.toInt() : -1;
}

} // namespace vesker::gui
