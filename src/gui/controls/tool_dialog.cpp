/*
 * Gives the tool dialogs a common frame, control lookup and size. A derived dialog names its
 * controls and builds its layout first, then calls ApplyResourceSize, which measures both.
 */
#include "gui/controls/tool_dialog.h"

#include <QFrame>

#include "gui/controls/dialog_look.h"

namespace vesker::gui {

ToolDialog::ToolDialog(const QString& title, int widthUnits, int heightUnits, QWidget* parent)
    : QDialog(parent), widthUnits_(widthUnits), heightUnits_(heightUnits)
{
    setWindowTitle(title);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(true);
}

QWidget* ToolDialog::Control(int id) const
{
    return findChild<QWidget*>(QString::number(id));
}

QFrame* ToolDialog::EtchedLine()
{
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

void ToolDialog::ApplyResourceSize(bool fitHeight)
{
    const QSizeF unit = DialogUnitSize(font());
    const double unitX = unit.width();
    const double unitY = unit.height();
    const QSize hint = sizeHint();
    const QSize resource(qRound(widthUnits_ * unitX), fitHeight ? hint.height() : qRound(heightUnits_ * unitY));
    // The larger of the two sizes wins in each direction, so wide text is not cut. At 1.75 by 2
    // pixels a unit, 210 by 145 units ask for 368 by 290.
    const QSize size = resource.expandedTo(hint);
    resize(size);
    setMinimumSize(size);
}

void ToolDialog::paintEvent(QPaintEvent*)
{
    PaintDialogBackground(*this);
}

} // namespace vesker::gui
