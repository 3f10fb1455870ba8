// One of the wizard's trees: items carry the surface's handles; a left press is reported with
// where it fell before the tree's own click handling runs, and an item made current from the
// keyboard (or Space on the current item) is reported as a press on its label.
#pragma once
#include <QTreeWidget>
#include <functional>
#include <unordered_map>

#include "model/tree_item.h"
#include "views/wizard_tree.h"

namespace vesker::gui {

class WizardTreeWidget : public QTreeWidget {
    Q_OBJECT
public:
    WizardTreeWidget(TreeRole role, QWidget* parent);

    TreeRole Role() const { return role_; }
    std::function<void(TreeRole, const TreeHit&)> onLeftPress;

    QTreeWidgetItem* Insert(TreeItem handle, TreeItem parent, const QString& text, int image, int selectedImage);
    QTreeWidgetItem* Item(TreeItem handle) const;
    TreeItem Handle(const QTreeWidgetItem* item) const;
    void Remove(TreeItem handle);
    // A second column beside the item's text, in the palette's quieter colour.
    void SetDetail(TreeItem handle, const QString& text);
    // The hit test of a point in viewport coordinates.
    TreeHit HitTest(const QPoint& pos) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Forget(QTreeWidgetItem* item);
    TreeRole role_;
    std::unordered_map<TreeItem, QTreeWidgetItem*> items_;
};

} // namespace vesker::gui
