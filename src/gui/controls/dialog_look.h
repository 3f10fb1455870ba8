// What the message dialogs and the tool dialogs share: the size of a dialog unit in their font,
// and their background (a light gradient under an accent band).
#pragma once
#include <QFont>
#include <QSizeF>

class QWidget;

namespace vesker::gui {

// Dialog units: a quarter of the average character width, an eighth of the line height.
QSizeF DialogUnitSize(const QFont& font);

void PaintDialogBackground(QWidget& dialog);

} // namespace vesker::gui
