/*
 * Keeps a tree view whose items are addressed by number instead of by pointer. Insert() records
 * each item in items_ and stores the number in the item, so lookups work both ways; Remove() must
 * keep the two in step. Mouse presses and keyboard moves are both turned into a TreeHit and handed
 * to onLeftPress, so the receiver needs one path for both. That callback may destroy the tree,
 * which the event handlers allow for.
 */
#include "gui/wizard_tree_widget.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <map>

#include "gui/theme_icons.h"

namespace vesker::gui {

namespace {

// The item data slot that holds the handle; Handle() reads it back.
constexpr int kHandleRole = Qt::UserRole + 1;

// An item's picture, and its picture while selected; made once per pair, as a folder tree may
// hold many thousands of items.
QIcon ItemIcon(int image, int selectedImage)
{
    // Keyed by both image numbers, as the same normal picture may go with different selected ones.
    static std::map<std::pair<int, int>, QIcon> cache;
    auto it = cache.find({image, selectedImage});
    if (it != cache.end())
        return it->second;
    QIcon icon;
    const QIcon normal = TreeImage(image);
    const QIcon selected = TreeImage(selectedImage);
    for (const QSize size : {QSize(16, 16), QSize(32, 32)}) {
        icon.addPixmap(normal.pixmap(size), QIcon::Normal);
        icon.addPixmap(selected.pixmap(size), QIcon::Selected);
    }
    return cache.emplace(std::make_pair(image, selectedImage), icon).first->second;
}

} // namespace

WizardTreeWidget::WizardTreeWidget(TreeRole role, QWidget* parent) : QTreeWidget(parent), role_(role)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(true);
    setIconSize(QSize(16, 16));
    setIndentation(18);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    setUniformRowHeights(true);
    setExpandsOnDoubleClick(true);
    setAnimated(false);
}

QTreeWidgetItem* WizardTreeWidget::Insert(TreeItem handle, TreeItem parent, const QString& text, int image,
                                          int selectedImage)
{
    QTreeWidgetItem* item = nullptr;
    if (parent == 0) {
        // Parent 0 stands for the top level. An unknown parent makes Insert() return null and add
        // nothing.
        item = new QTreeWidgetItem(this);
    } else {
        QTreeWidgetItem* p = Item(parent);
        if (!p)
            return nullptr;
        item = new QTreeWidgetItem(p);
    }
    item->setText(0, text);
    item->setIcon(0, ItemIcon(image, selectedImage));
    item->setData(0, kHandleRole, QVariant::fromValue<quint32>(handle));
    // Handles must be unique within the tree: a second insert with the same one would take over
    // this entry while the first item stays visible.
    items_[handle] = item;
    return item;
}

QTreeWidgetItem* WizardTreeWidget::Item(TreeItem handle) const
{
    auto it = items_.find(handle);
    return it == items_.end() ? nullptr : it->second;
}

TreeItem WizardTreeWidget::Handle(const QTreeWidgetItem* item) const
{
    // A null item gives 0, so asking for the parent of a top-level item ends in 0 as well.
    return item ? item->data(0, kHandleRole).value<quint32>() : 0;
}

void WizardTreeWidget::Forget(QTreeWidgetItem* item)
{
    // Children go first, while they still exist and can tell their handles.
    for (int i = 0; i < item->childCount(); ++i)
        Forget(item->child(i));
    items_.erase(Handle(item));
}

void WizardTreeWidget::Remove(TreeItem handle)
{
    QTreeWidgetItem* item = Item(handle);
    if (!item)
        return;
    // Deleting an item deletes its whole branch, so the map entries of the branch have to go
    // before it or they would point to freed items.
    Forget(item);
    delete item;
}

void WizardTreeWidget::SetDetail(TreeItem handle, const QString& text)
{
    QTreeWidgetItem* item = Item(handle);
    if (!item)
        return;
    if (columnCount() < 2) {
        // The second column is made at the first detail, and must exist before its resize mode can
        // be set.
        setColumnCount(2);
        header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
        header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
        header()->setStretchLastSection(false);
    }
    item->setText(1, text);
    item->setForeground(1, palette().brush(QPalette::PlaceholderText));
    item->setToolTip(0, text);
    item->setToolTip(1, text);
}

TreeHit WizardTreeWidget::HitTest(const QPoint& pos) const
{
    TreeHit hit;
    QTreeWidgetItem* item = itemAt(pos);
    if (!item)
        return hit;
    hit.item = Handle(item);
    // The indent and the expand button lie left of the item's icon and label.
    hit.onItemBody = pos.x() >= visualItemRect(item).left();
    return hit;
}

void WizardTreeWidget::mousePressEvent(QMouseEvent* event)
{
    // The callback may delete this tree; self then turns null and the base class isn't called on
    // it.
    QPointer<WizardTreeWidget> self(this);
    if (event->button() == Qt::LeftButton && onLeftPress)
        onLeftPress(role_, HitTest(event->position().toPoint()));
    if (self)
        QTreeWidget::mousePressEvent(event);
}

void WizardTreeWidget::keyPressEvent(QKeyEvent* event)
{
    QPointer<WizardTreeWidget> self(this);
    // Kept to see whether the key moved the current item. Down from A to B reports B, Down on the
    // last item reports nothing, and Space on A reports A again.
    QTreeWidgetItem* before = currentItem();
    const bool space = event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier;
    if (!space)
        QTreeWidget::keyPressEvent(event);
    else
        event->accept();
    if (!self || !onLeftPress)
        return;
    QTreeWidgetItem* now = currentItem();
    if (!now || (now == before && !space))
        return;
    TreeHit hit;
    hit.item = Handle(now);
    hit.onItemBody = true;
    onLeftPress(role_, hit);
}

} // namespace vesker::gui
