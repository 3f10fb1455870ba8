/*
 * Carries calls on the wizard's window from any thread to the GUI thread, where the widgets may be
 * touched. A worker's update goes through Post into queue_, which Drain serves from a single Qt
 * event at a time; a read or question goes through Call, which blocks the worker and empties the
 * queue first. Values that change quickly go through Hold instead, are merged in held_ and move to
 * the queue when a token is free or a timer calls Tick. One mutex, mu_, guards the queue, the held
 * values, the tokens and the counters, and it is never held while an update runs.
 */
#include "gui/qt_surface.h"

#include <QCoreApplication>
#include <QHash>
#include <QMimeDatabase>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "app/control_ids.h"
#include "app/wizard_dialog.h"
#include "gui/wizard_window.h"

namespace vesker::gui {

// Make the surface on the window's thread. Queued calls run in the thread this object lives in,
// while OnGuiThread compares with the window's thread, so the two have to be the same.
QtDialogSurface::QtDialogSurface(QtWizardWindow& window) : window_(window) {}

bool QtDialogSurface::OnGuiThread() const
{
    return QThread::currentThread() == window_.thread();
}

// Only controls where a skipped intermediate text does no harm belong here: a worker's text for
// one of these ids is replaced when a newer one comes before the hand-over.
bool QtDialogSurface::Coalesced(int id)
{
    switch (id) {
    case kIdStatusLine:
    case kIdInfoValue1:
    case kIdInfoValue2:
    case kIdInfoValue3:
    case kIdInfoValue4:
    case kIdInfoValue5: return true;
    default: return false;
    }
}

QtDialogSurface::Counts QtDialogSurface::Counted() const
{
    std::lock_guard<std::mutex> l(mu_);
    return counts_;
}

// While drainPosted_ is set an event is already on its way and will see anything added to the
// queue, so a flood of updates costs Qt a single event. The caller holds mu_, as both the flag and
// the counter need it.
void QtDialogSurface::WakeDrain()
{
    if (drainPosted_)
        return;
    drainPosted_ = true;
    ++counts_.events;
    QMetaObject::invokeMethod(this, [this] { Drain(false); }, Qt::QueuedConnection);
}

// Runs the queue in order. An event's turn ends after a slice of time, and the rest waits for
// the next event, so that input and painting go on while a worker floods the queue; all runs it
// to the end (before a read or a question, which must see every update made before it).
void QtDialogSurface::Drain(bool all)
{
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(30);
    for (;;) {
        std::function<void()> f;
        {
            std::lock_guard<std::mutex> l(mu_);
            if (queue_.empty()) {
                // A full run can happen while a posted event is still in Qt's queue. The flag then
                // stays set, and that event clears it when it comes and finds the queue empty.
                if (!all)
                    drainPosted_ = false;
                return;
            }
            // The flag has to be cleared before WakeDrain, which would otherwise take this very
            // event for one still to come and post nothing, leaving the rest of the queue
            // unserved.
            if (!all && Clock::now() > end) {
                drainPosted_ = false;
                WakeDrain();
                return;
            }
            f = std::move(queue_.front());
            queue_.pop_front();
        }
        // Runs without the lock: the update calls into the window, which may call the surface
        // again on this thread, and mu_ cannot be locked twice. Workers can also go on queueing
        // meanwhile.
        f();
    }
}

// Moves everything held into the queue as one entry, so it keeps its place among the worker's
// other updates. The new generation makes a timer already started for these values stale, and
// clearing tickScheduled_ lets the next Hold start its own.
void QtDialogSurface::HandOverHeld()
{
    if (held_.Empty())
        return;
    ++heldGeneration_;
    tickScheduled_ = false;
    ++counts_.handOvers;
    queue_.emplace_back([this, held = std::move(held_)] {
        for (const auto& [id, text] : held.texts)
            window_.SetControlText(id, text);
        if (held.progress >= 0)
            window_.SetProgress(held.progress);
    });
    // Moving out leaves the plain progress number as it was, so a fresh Held is needed to set it
    // back to -1; otherwise the old position would be handed over again.
    held_ = Held {};
}

// Token bucket: tokens grow with the time passed and stop at kUpdateBurst. At 25 a second, 100 ms
// add 2.5 tokens, so 1 becomes 3.5, while 3 becomes 4 and not 5.5.
void QtDialogSurface::Refill(Clock::time_point now)
{
    const double seconds = std::chrono::duration<double>(now - refilled_).count();
    tokens_ = std::min<double>(kUpdateBurst, tokens_ + seconds * kUpdatesPerSecond);
    refilled_ = now;
}

// The value is stored first and then the pace decides when it leaves. keep runs under mu_ before
// Hold returns, so it may refer to the caller's arguments but must not call the surface.
void QtDialogSurface::Hold(const std::function<void(Held&)>& keep)
{
    std::lock_guard<std::mutex> l(mu_);
    ++counts_.coalescedCalls;
    keep(held_);
    if (tickScheduled_)
        return; // the tick takes this value too
    Refill(Clock::now());
    if (tokens_ >= 1) {
        tokens_ -= 1;
        HandOverHeld();
        WakeDrain();
        return;
    }
    tickScheduled_ = true;
    // The time until one whole token is there, rounded up so the timer does not come early. With
    // 0.25 tokens left it is 0.75 * 1000 / 25 = 30 ms.
    const int wait = static_cast<int>(std::ceil((1 - tokens_) * 1000.0 / kUpdatesPerSecond));
    // Remembered so that Tick can tell whether these values have left by another way. If a Post
    // hands over generation 7 before its timer fires, the generation is 8 by then and the tick
    // does nothing.
    const uint64_t generation = heldGeneration_;
    ++counts_.events;
    // The timer is started on the GUI thread, where the surface lives; a precise one, as a coarse
    // timer may fire early and so exceed the pace.
    QMetaObject::invokeMethod(
        this,
        [this, wait, generation] {
            QTimer::singleShot(wait, Qt::PreciseTimer, this, [this, generation] { Tick(generation); });
        },
        Qt::QueuedConnection);
}

void QtDialogSurface::Tick(uint64_t generation)
{
    std::lock_guard<std::mutex> l(mu_);
    // A later call has handed the values over already (and a newer tick may be on its way).
    if (generation != heldGeneration_)
        return;
    tickScheduled_ = false;
    // The GUI thread may have set the only value held since.
    if (held_.Empty())
        return;
    Refill(Clock::now());
    // The wait was worked out to end with a whole token; the floor at zero keeps a small shortfall
    // from turning into a debt that would delay later updates.
    tokens_ = std::max(0.0, tokens_ - 1);
    HandOverHeld();
    WakeDrain();
}

// From a worker this only makes sure the held values are on their way and does not wait for them.
// On the GUI thread it returns with the queue empty, and the lock is released first because Drain
// takes it again.
void QtDialogSurface::FlushUpdates()
{
    {
        std::lock_guard<std::mutex> l(mu_);
        HandOverHeld();
        if (!OnGuiThread()) {
            WakeDrain();
            return;
        }
    }
    Drain(true);
}

// On the GUI thread f runs at once, without first running what workers have queued. From a worker
// it is stored and run later, so it has to own copies of its arguments, not references to them.
template <class F>
void QtDialogSurface::Post(F&& f)
{
    if (OnGuiThread()) {
        f();
        return;
    }
    std::lock_guard<std::mutex> l(mu_);
    HandOverHeld();
    queue_.emplace_back(std::forward<F>(f));
    WakeDrain();
}

// The direct branch is required, not just quicker: a blocking queued call to one's own thread
// would never return. The result type must have a default value, as result is made before f runs.
template <class F>
auto QtDialogSurface::Call(F&& f) -> decltype(f())
{
    if (OnGuiThread())
        return f();
    {
        // The held values are queued but no drain event is asked for: the blocking call below runs
        // the whole queue itself before it calls f. The lock must be gone before that, or Drain
        // would wait for it forever.
        std::lock_guard<std::mutex> l(mu_);
        HandOverHeld();
        ++counts_.events;
    }
    decltype(f()) result {};
    // result and f may be captured by reference because this stack frame stays alive until the GUI
    // thread has finished the lambda.
    QMetaObject::invokeMethod(
        this,
        [this, &result, &f] {
            Drain(true);
            result = f();
        },
        Qt::BlockingQueuedConnection);
    return result;
}

// Run this on the GUI thread. Simply joining the job would hang as soon as the worker made a
// blocking call; the short sleep keeps the loop from spinning when there are no events.
void QtDialogSurface::WaitForJob(Wizard& dlg)
{
    while (dlg.JobRunning()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // One more pass for updates the job queued just before it ended.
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
    if (!Coalesced(id)) {
        Post([this, id, text] { window_.SetControlText(id, text); });
    } else if (OnGuiThread()) {
        {
            // A worker's value still held is older than this one.
            std::lock_guard<std::mutex> l(mu_);
            held_.texts.erase(id);
        }
        window_.SetControlText(id, text);
    } else {
        Hold([id, &text](Held& held) { held.texts[id] = text; });
    }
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
    // Clamping also keeps a caller's negative value from being taken for the -1 that means no
    // position is held.
    position = std::clamp(position, 0, 100);
    if (OnGuiThread()) {
        {
            std::lock_guard<std::mutex> l(mu_);
            held_.progress = -1;
        }
        window_.SetProgress(position);
    } else {
        Hold([position](Held& held) { held.progress = position; });
    }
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

// The flag is set at the call, not when the queued creation runs, so a worker can insert items
// straight away; those inserts stand behind the creation in the queue.
void QtDialogSurface::CreateTree(TreeRole role)
{
    {
        std::lock_guard<std::mutex> l(treesMu_);
        treeExists_[static_cast<size_t>(role)] = true;
    }
    Post([this, role] { window_.CreateTree(role); });
}
// From here on InsertTreeItem returns 0 for this role, even while the widget still waits to be
// destroyed.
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
    // The tree is looked up when the update runs, as an earlier entry in the queue may have
    // destroyed it by then.
    Post([this, role, visible] {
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
TreeItem QtDialogSurface::InsertTreeItem(TreeRole role, TreeItem parent, const std::string& text, int image,
                                         int selectedImage)
{
    if (!TreeExists(role))
        return 0;
    // Numbers start at 1, leaving 0 for no item. The caller can use the handle as a parent at
    // once, since the parent's insertion is queued ahead of the child's.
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

// The text after the last dot, lower-cased, is the key: "photo.JPG" asks for "jpg", and a name
// without a dot asks for the empty key.
std::string QtDialogSurface::FileTypeName(const std::string& name)
{
    std::lock_guard<std::mutex> l(typesMu_);
    // An ASCII extension is looked up as it stands (lower-cased), without a round trip through
    // QString: a folder of many thousands of files asks once per row.
    const size_t dot = name.rfind('.');
    std::string asciiKey = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    bool ascii = true;
    for (char& c : asciiKey) {
        // The cast matters where char is signed: bytes of a multi-byte UTF-8 character would be
        // negative and pass as ASCII. Such an extension is lower-cased by QString below instead.
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    if (ascii) {
        auto known = typesByAsciiSuffix_.find(asciiKey);
        if (known != typesByAsciiSuffix_.end())
            return known->second;
    }
    static QHash<QString, QString> bySuffix;
    const QString n = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    const int qdot = n.lastIndexOf(QLatin1Char('.'));
    const QString suffix = qdot >= 0 ? n.mid(qdot + 1) : QString();
    const QString key = suffix.toLower();
    auto it = bySuffix.find(key);
    if (it == bySuffix.end()) {
        static QMimeDatabase mimes;
        const QMimeType type = mimes.mimeTypeForFile(n, QMimeDatabase::MatchExtension);
        QString text;
        // The default type means Qt knows no type for the name. The extension then names it, so an
        // unknown "xyz" becomes "XYZ File", and a name without one is just "File".
        if (!type.isDefault())
            text = type.comment();
        else if (!suffix.isEmpty())
            text = suffix.toUpper() + QStringLiteral(" File");
        else
            text = QStringLiteral("File");
        it = bySuffix.insert(key, text);
    }
    std::string type = it->toUtf8().toStdString();
    if (ascii)
        typesByAsciiSuffix_.emplace(std::move(asciiKey), type);
    return type;
}

// A worker gets 2 without a question once the window is closing, so it does not block on a box at
// that point. AskYesNo does the same, and ChooseApplication returns -1.
int QtDialogSurface::ShowMessage(const std::string& text, int kind)
{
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
    if (!OnGuiThread() && window_.Closing())
        return -1;
    // Capturing everything by reference, the output pointer included, works because Call does not
    // return before the dialog has been answered.
    return Call([&] { return window_.ChooseApplication(path, mimeType, apps, program); });
}

} // namespace vesker::gui
