/*
 * Shows a text with an icon and one or two buttons at computed positions, without a layout
 * manager. The base constructor measures the dialog unit and creates icon and text, the derived
 * constructor adds its buttons, and Finish places the rest and fixes the size. That order matters,
 * since Units needs the measured unit and Finish moves only buttons that already exist. Run shows
 * the dialog and turns the outcome into a number.
 */
#include "gui/message_dialogs.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "gui/controls/dialog_look.h"
#include "gui/theme_icons.h"

namespace vesker::gui {

namespace {

constexpr int kDialogWidth = 243;
constexpr int kDialogHeight = 83;

} // namespace

MessageDialogBase::MessageDialogBase(const std::string& text, int kind, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Ostrand Vesker for FAT and NTFS"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(true);
    const QSizeF unit = DialogUnitSize(font());
    unitX_ = unit.width();
    unitY_ = unit.height();

    icon_ = new QLabel(this);
    icon_->setObjectName(QStringLiteral("1094"));
    const QIcon picture = MessageIcon(kind);
    if (!picture.isNull())
        icon_->setPixmap(picture.pixmap(32, 32));
    icon_->setAlignment(Qt::AlignCenter);

    text_ = new QLabel(QString::fromUtf8(text.c_str(), static_cast<qsizetype>(text.size())), this);
    text_->setObjectName(QStringLiteral("1068"));
    // Angle brackets in a message stay visible instead of being read as markup.
    text_->setTextFormat(Qt::PlainText);
    text_->setWordWrap(true);
    text_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

QRect MessageDialogBase::Units(int x, int y, int w, int h) const
{
    // Each value is scaled and rounded by itself: with units of 1.5 by 1.625 pixels, a 36 by 14
    // button becomes 54 by 23.
    return QRect(qRound(x * unitX_), qRound(y * unitY_), qRound(w * unitX_), qRound(h * unitY_));
}

// Call this once, after the buttons are placed; a second call would shift them down again.
void MessageDialogBase::Finish(QRect label, int lineX, int lineY)
{
    const QRect iconRect = Units(12, 9, 20, 20);
    // The icon's cell stays large enough for the 32-pixel picture even where 20 units come to only
    // 30 pixels.
    icon_->setGeometry(iconRect.x(), iconRect.y(), std::max(iconRect.width(), 32), std::max(iconRect.height(), 32));
    // A message longer than the label's two lines makes the dialog taller instead of being cut.
    const int needed = text_->heightForWidth(label.width());
    // At 1.625 pixels per unit a 30-unit label is 49 pixels high; a text needing 65 gives growth_
    // 16, and line, buttons and dialog height all take up the same 16.
    growth_ = std::max(0, needed - label.height());
    label.setHeight(label.height() + growth_);
    text_->setGeometry(label);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    const QRect l = Units(lineX, lineY, 236, 1);
    line->setGeometry(l.x(), l.y() + growth_, l.width(), 2);

    for (QPushButton* b : findChildren<QPushButton*>())
        b->move(b->x(), b->y() + growth_);
    const QRect size = Units(0, 0, kDialogWidth, kDialogHeight);
    setFixedSize(size.width(), size.height() + growth_);
}

int MessageDialogBase::Run()
{
    return exec() == QDialog::Accepted ? 1 : 2;
}

void MessageDialogBase::paintEvent(QPaintEvent*)
{
    PaintDialogBackground(*this);
}

CMessageDlg::CMessageDlg(const std::string& text, int kind, QWidget* parent) : MessageDialogBase(text, kind, parent)
{
    auto* ok = new QPushButton(QStringLiteral("&Ok"), this);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    ok->setAutoDefault(true);
    ok->setGeometry(Units(93, 56, 36, 14));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    Finish(Units(49, 13, 184, 30), 4, 54);
    ok->setFocus();
}

CConfirmDlg::CConfirmDlg(const std::string& text, int kind, QWidget* parent) : MessageDialogBase(text, kind, parent)
{
    auto* yes = new QPushButton(QStringLiteral("&Yes"), this);
    yes->setObjectName(QStringLiteral("1"));
    yes->setDefault(true);
    yes->setAutoDefault(true);
    yes->setGeometry(Units(63, 56, 50, 14));
    connect(yes, &QPushButton::clicked, this, &QDialog::accept);
    auto* no = new QPushButton(QStringLiteral("&No"), this);
    no->setObjectName(QStringLiteral("2"));
    // Focus on No does not make it the default button, so Enter keeps going to Yes.
    no->setAutoDefault(false);
    no->setGeometry(Units(129, 56, 50, 14));
    connect(no, &QPushButton::clicked, this, &QDialog::reject);
    Finish(Units(44, 18, 192, 28), 7, 51);
    yes->setFocus();
}

} // namespace vesker::gui
