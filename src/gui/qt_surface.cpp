/*
 * Carries dialog calls from a worker over to the window's thread. Most overrides wrap one window
 * call in a lambda and give it to Post, or to Call if a result is needed. Qt delivers both kinds
 * to the window in posting order, so a read sees the updates the same thread queued before it.
 * Which trees exist and which handles were given out is kept here, so a worker can fill a tree the
 * window has not created yet. WaitForJob keeps handling events while a job runs, without which a
 * blocked Call would not return.
 */
#include "gui/qt_surface.h"

#include <QCoreApplication>
#include <QHash>
#include <QMimeDatabase>
#include <QThread>
#include <chrono>
#include <thread>

#include "app/wizard_dialog.h"
#include "gui/wizard_window.h"

namespace vesker::gui {

QtDialogSurface::QtDialogSurface(QtWizardWindow& window) : window_(window) {}

bool QtDialogSurface::OnGuiThread() const
{
    return QThread::currentThread() == window_.thread();
}

// From a worker, f runs after the caller has gone on, so the lambdas passed here capture texts,
// rows and columns by value. A captured reference could point at a dead argument by then.
template <class F>
void QtDialogSurface::Post(F&& f)
{
    if (OnGuiThread())
        f();
    else
        QMetaObject::invokeMethod(&window_, std::forward<F>(f), Qt::QueuedConnection);
}

// Capturing by reference works here, as the caller stays blocked until f has run. The return type
// needs a default value and cannot be void, because result is declared before f fills it.
template <class F>
auto QtDialogSurface::Call(F&& f) -> decltype(f())
{
    // A blocking queued call to the caller's own thread would deadlock, so f is called directly.
    if (OnGuiThread())
        return f();
    decltype(f()) result {};
    QMetaObject::invokeMethod(
        &window_, [&result, &f] { result = f(); }, Qt::BlockingQueuedConnection);
    return result;
}

// Belongs on the GUI thread, after the job was asked to stop. A job waiting in Call, for instance
// for ControlText, can finish only if events are still handled here; simply joining its thread
// would leave both waiting.
void QtDialogSurface::WaitForJob(Wizard& dlg)
{
    while (dlg.JobRunning()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Delivers updates the job posted between the last pass and its end.
    QCoreApplication::processEvents();
}

void QtDialogSurface::ShowControl(int id, bool visible)
{
    Post([this, id, visible] { window_.ShowControl(id, visible); });
}
void QtDialogSurface::EnableControl(int id, bool enabled)
{
    Post([this, id, enabled] { window_.EnableControl(id, enabled); });
}
void QtDialogSurface::SetControlText(int id, const std::string& text)
{
    Post([this, id, text] { window_.SetControlText(id, text); });
}
std::string QtDialogSurface::ControlText(int id)
{
    return Call([this, id] { return window_.ControlText(id); });
}
void QtDialogSurface::SetComboSelection(int id, int index)
{
    Post([this, id, index] { window_.SetComboSelection(id, index); });
}
int QtDialogSurface::ComboSelection(int id)
{
    return Call([this, id] { return window_.ComboSelection(id); });
}
void QtDialogSurface::SetProgress(int position)
{
    Post([this, position] { window_.SetProgress(position); });
}
void QtDialogSurface::SetControlHint(int id, const std::string& text)
{
    Post([this, id, text] { window_.SetControlHint(id, text); });
}
void QtDialogSurface::SetControlCheck(int id, bool checked)
{
    Post([this, id, checked] { window_.SetControlCheck(id, checked); });
}
bool QtDialogSurface::ControlChecked(int id)
{
    return Call([this, id] { return window_.ControlChecked(id); });
}
void QtDialogSurface::FocusControl(int id)
{
    Post([this, id] { window_.FocusControl(id); });
}

// The flag is set before the window creates the tree, so InsertTreeItem works right after this
// call. The lock is released before Post, which on the GUI thread runs window code directly; a
// call from there to TreeExists would deadlock on the same mutex.
void QtDialogSurface::CreateTree(TreeRole role)
{
    {
        std::lock_guard<std::mutex> l(treesMu_);
        treeExists_[static_cast<size_t>(role)] = true;
    }
    Post([this, role] { window_.CreateTree(role); });
}
void QtDialogSurface::DestroyTree(TreeRole role)
{
    {
        std::lock_guard<std::mutex> l(treesMu_);
        treeExists_[static_cast<size_t>(role)] = false;
    }
    Post([this, role] { window_.DestroyTree(role); });
}
bool QtDialogSurface::TreeExists(TreeRole role)
{
    std::lock_guard<std::mutex> l(treesMu_);
    return treeExists_[static_cast<size_t>(role)];
}
void QtDialogSurface::ShowTree(TreeRole role, bool visible)
{
    Post([this, role, visible] {
        // Looked up when the lambda runs, not when it is queued, as the tree may be gone by then.
        if (WizardTreeWidget* t = window_.Tree(role))
            t->setVisible(visible);
    });
}
void QtDialogSurface::EnableTree(TreeRole role, bool enabled)
{
    Post([this, role, enabled] {
        if (WizardTreeWidget* t = window_.Tree(role))
            t->setEnabled(enabled);
    });
}
// Returns 0 if the tree does not exist, otherwise a handle that is usable straight away. A worker
// that gets 1 for a new item can pass 1 as the parent of the next, which gets 2; the queue creates
// them in that order. One counter serves all trees, so they share no handles.
TreeItem QtDialogSurface::InsertTreeItem(TreeRole role, TreeItem parent, const std::string& text, int image,
                                         int selectedImage)
{
    if (!TreeExists(role))
        return 0;
    const TreeItem handle = nextHandle_.fetch_add(1);
    Post([this, role, handle, parent, text, image, selectedImage] {
        window_.InsertTreeItem(role, handle, parent, text, image, selectedImage);
    });
    return handle;
}
void QtDialogSurface::DeleteTreeItem(TreeRole role, TreeItem item)
{
    Post([this, role, item] { window_.DeleteTreeItem(role, item); });
}
void QtDialogSurface::ExpandTreeItem(TreeRole role, TreeItem item)
{
    Post([this, role, item] { window_.ExpandTreeItem(role, item); });
}
void QtDialogSurface::SelectTreeItem(TreeRole role, TreeItem item)
{
    Post([this, role, item] { window_.SelectTreeItem(role, item); });
}
TreeItem QtDialogSurface::SelectedTreeItem(TreeRole role)
{
    return Call([this, role] { return window_.SelectedTreeItem(role); });
}
TreeItem QtDialogSurface::TreeItemParent(TreeRole role, TreeItem item)
{
    return Call([this, role, item] { return window_.TreeItemParent(role, item); });
}
std::string QtDialogSurface::TreeItemText(TreeRole role, TreeItem item)
{
    return Call([this, role, item] { return window_.TreeItemText(role, item); });
}
void QtDialogSurface::FocusTree(TreeRole role)
{
    Post([this, role] { window_.FocusTree(role); });
}

void QtDialogSurface::SetTreeItemText(TreeRole role, TreeItem item, const std::string& text)
{
    Post([this, role, item, text] { window_.SetTreeItemText(role, item, text); });
}
void QtDialogSurface::SetTreeItemDetail(TreeRole role, TreeItem item, const std::string& text)
{
    Post([this, role, item, text] { window_.SetTreeItemDetail(role, item, text); });
}
std::vector<TreeItem> QtDialogSurface::TreeItemChildren(TreeRole role, TreeItem item)
{
    return Call([this, role, item] { return window_.TreeItemChildren(role, item); });
}

void QtDialogSurface::SetListColumns(const std::vector<ListColumn>& columns)
{
    Post([this, columns] { window_.List()->SetColumns(columns); });
}
void QtDialogSurface::SetListViewMode(ListViewMode mode)
{
    Post([this, mode] { window_.List()->SetViewMode(mode); });
}
void QtDialogSurface::SetListGridLines(bool on)
{
    Post([this, on] { window_.List()->SetGridLines(on); });
}
void QtDialogSurface::ClearList()
{
    Post([this] { window_.List()->Clear(); });
}
void QtDialogSurface::AppendListRow(const ListRow& row)
{
    Post([this, row] { window_.List()->Append(row); });
}
int QtDialogSurface::ListRowCount()
{
    return Call([this] { return window_.List()->RowCount(); });
}
std::string QtDialogSurface::ListRowText(int row, int column)
{
    return Call([this, row, column] { return window_.List()->Text(row, column); });
}
void QtDialogSurface::SetListRowText(int row, int column, const std::string& text)
{
    Post([this, row, column, text] { window_.List()->SetText(row, column, text); });
}
int QtDialogSurface::ListSelectionMark()
{
    return Call([this] { return window_.List()->SelectionMark(); });
}
std::vector<int> QtDialogSurface::SelectedListRows()
{
    return Call([this] { return window_.List()->SelectedRows(); });
}

// Answers on the calling thread without the window. It matches by name alone, without opening a
// file, and caches by lower-case suffix, so A.TXT and b.txt share one entry. The lock covers both
// the cache and the database.
std::string QtDialogSurface::FileTypeName(const std::string& name)
{
    std::lock_guard<std::mutex> l(typesMu_);
    static QHash<QString, QString> bySuffix;
    const QString n = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    const int dot = n.lastIndexOf(QLatin1Char('.'));
    const QString suffix = dot >= 0 ? n.mid(dot + 1) : QString();
    const QString key = suffix.toLower();
    auto it = bySuffix.find(key);
    if (it == bySuffix.end()) {
        static QMimeDatabase mimes;
        const QMimeType type = mimes.mimeTypeForFile(n, QMimeDatabase::MatchExtension);
        QString text;
        // An unmatched suffix such as qqq becomes "QQQ File", and an unmatched name without one
        // becomes "File".
        if (!type.isDefault())
            text = type.comment();
        else if (!suffix.isEmpty())
            text = suffix.toUpper() + QStringLiteral(" File");
        else
            text = QStringLiteral("File");
        it = bySuffix.insert(key, text);
    }
    // Copied while the lock is still held, as another thread's insert may move the entry.
    return it->toUtf8().toStdString();
}

int QtDialogSurface::ShowMessage(const std::string& text, int kind)
{
    // A worker gets 2, the value MessageDialogBase::Run gives for No or Escape, instead of waiting
    // for a box while the window closes.
    if (!OnGuiThread() && window_.Closing())
        return 2;
    return Call([this, &text, kind] { return window_.ShowMessage(text, kind); });
}
int QtDialogSurface::AskYesNo(const std::string& text, int kind)
{
    if (!OnGuiThread() && window_.Closing())
        return 2;
    return Call([this, &text, kind] { return window_.AskYesNo(text, kind); });
}

} // namespace vesker::gui

namespace vesker::gui {

int QtDialogSurface::ChooseApplication(const std::string& path, const std::string& mimeType,
                                       const std::vector<ApplicationChoice>& apps, std::string* program)
{
    // COpenWithDlg::Run also returns -1 when nothing is chosen, so to a worker a closing window
    // looks like a cancelled choice.
    if (!OnGuiThread() && window_.Closing())
        return -1;
    return Call([&] { return window_.ChooseApplication(path, mimeType, apps, program); });
}

} // namespace vesker::gui
