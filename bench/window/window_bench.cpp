// The window benchmark: the real window on the offscreen platform, driven as a user would.
//   vesker_window_bench IMAGE PARTITION [--runs N] [--folder NAME] [--sort COLUMN] [--screenshot PNG]
// PARTITION is the partition tree's label ("Partition 2 - NTFS"). After a warm-up run, each run
// opens a new window on the image, presses the drive, Next, the partition and Next, and times
// from that press until the explorer is up with the root folder listed (the closing notice
// answered at once). It then opens the volume's largest folder (or the folder named) by a click
// on its tree item and times until the list holds all of its rows and has been painted; with
// --sort the list is sorted by that column (as a click on its header would) first. Prints one
// JSON object with the medians and every run's figures; --screenshot saves the window as the
// last run leaves it.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/control_ids.h"
#include "app/scan_session.h"
#include "app/wizard_dialog.h"
#include "gui/qt_surface.h"
#include "gui/theme_icons.h"
#include "gui/wizard_window.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "vesker_window_bench: %s\n", what.c_str());
    std::exit(1);
}

// Processes events until done() holds; fails after the timeout.
template <class F>
void Until(F done, int timeoutMs, const char* what)
{
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (Clock::now() > end)
            Fail(std::string("timed out waiting for ") + what);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

void Click(QWidget* viewport, const QPoint& at)
{
    QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
}

void ClickItem(vesker::gui::WizardTreeWidget* tree, QTreeWidgetItem* item)
{
    for (QTreeWidgetItem* p = item->parent(); p; p = p->parent())
        p->setExpanded(true);
    tree->scrollToItem(item);
    QCoreApplication::processEvents();
    Click(tree->viewport(), tree->visualItemRect(item).center());
}

QTreeWidgetItem* FindItem(vesker::gui::WizardTreeWidget* tree, const QString& text)
{
    const auto found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

void ClickButton(vesker::gui::QtWizardWindow& window, int id)
{
    QWidget* b = window.Control(id);
    if (!b || !b->isVisible() || !b->isEnabled())
        Fail("button " + std::to_string(id) + " is not there to press");
    Click(b, b->rect().center());
}

struct Run {
    double scan = 0;
    double folder = 0;
    long entries = 0;
    long rootRows = 0;
    long folderRows = 0;
    std::string folderName;
};

struct Folder {
    uint32_t treeItem = 0;
    long rows = 0;
    std::string name;
};

// The folder with the most entries, or the one named; its rows are its folders and files.
Folder PickFolder(vesker::ScanSession& s, const std::string& named)
{
    std::unordered_map<uint32_t, long> rows;
    for (const auto& e : s.Ntfs.NtfsFolderList)
        ++rows[e.ParentNumber];
    for (const auto& e : s.Ntfs.NtfsFileList)
        ++rows[e.ParentNumber];
    Folder best;
    for (const auto& e : s.Ntfs.NtfsFolderList) {
        if (e.TreeItem == 0)
            continue;
        const long n = rows[e.RecordNumber];
        if (named.empty() ? n > best.rows : e.Name == named) {
            best = {e.TreeItem, n, e.Name};
            if (!named.empty())
                break;
        }
    }
    return best;
}

Run OneRun(const std::string& image, const QString& partition, const std::string& folderName, int sortColumn,
           const QString& screenshot = {})
{
    using namespace vesker;
    Run run;
    ScanSession session;
    gui::QtWizardWindow window;
    gui::QtDialogSurface surface(window);
    window.resize(1000, 700);
    auto dlg = std::make_unique<Wizard>(session, surface, std::vector<std::string> {image});
    dlg->SetDriveSources("/nonexistent/sys/block", "/nonexistent/dev");
    dlg->OnInitDialog();
    window.Attach(dlg.get());
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        Fail("the window was not shown");

    QTreeWidgetItem* drive = FindItem(window.Tree(TreeRole::Device), QStringLiteral("Storage Device 1"));
    if (!drive)
        Fail("no drive item");
    ClickItem(window.Tree(TreeRole::Device), drive);
    ClickButton(window, kIdNext);
    Until([&] { return window.Tree(TreeRole::Partition) && FindItem(window.Tree(TreeRole::Partition), partition); },
          30000, "the partition list");
    ClickItem(window.Tree(TreeRole::Partition), FindItem(window.Tree(TreeRole::Partition), partition));
    QCoreApplication::processEvents();

    // The closing notice is answered as soon as it is up.
    bool noticed = false;
    QTimer answer;
    answer.setInterval(1);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            noticed = true;
            d->accept();
        }
    });
    answer.start();
    const auto t0 = Clock::now();
    ClickButton(window, kIdNext);
    gui::FileListWidget* list = window.List();
    Until([&] { return noticed && !dlg->JobRunning() && session.WizardStep == 3; }, 600000, "the explorer");
    Until([&] { return list->Model()->rowCount() > 0; }, 60000, "the root listing");
    list->ActiveView()->viewport()->repaint();
    const auto t1 = Clock::now();
    answer.stop();
    run.scan = Seconds(t0, t1);
    run.rootRows = list->Model()->rowCount();
    run.entries = static_cast<long>(session.Ntfs.NtfsFolderList.size() + session.Ntfs.NtfsFileList.size());

    if (sortColumn >= 0)
        list->SortBy(sortColumn, Qt::AscendingOrder);
    const Folder folder = PickFolder(session, folderName);
    gui::WizardTreeWidget* tree = window.Tree(TreeRole::Folder);
    QTreeWidgetItem* item = tree ? tree->Item(folder.treeItem) : nullptr;
    if (!item)
        Fail("the folder to open is not in the tree");
    for (QTreeWidgetItem* p = item->parent(); p; p = p->parent())
        p->setExpanded(true);
    tree->scrollToItem(item);
    QCoreApplication::processEvents();
    const QPoint at = tree->visualItemRect(item).center();
    const auto t2 = Clock::now();
    Click(tree->viewport(), at);
    Until([&] { return list->Model()->rowCount() >= folder.rows && !dlg->JobRunning(); }, 60000, "the folder's rows");
    QCoreApplication::processEvents();
    list->ActiveView()->viewport()->repaint();
    const auto t3 = Clock::now();
    run.folder = Seconds(t2, t3);
    run.folderRows = list->Model()->rowCount();
    run.folderName = folder.name;
    if (!screenshot.isEmpty() && !window.grab().save(screenshot))
        Fail("could not save " + screenshot.toStdString());

    dlg->RequestStop();
    gui::QtDialogSurface::WaitForJob(*dlg);
    window.Attach(nullptr);
    return run;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string Quoted(const std::string& s)
{
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (static_cast<unsigned char>(c) >= 0x20)
            out += c;
    }
    return out + "\"";
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QApplication app(argc, argv);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
    vesker::gui::EnsureIconTheme();

    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() < 2)
        Fail("usage: vesker_window_bench IMAGE PARTITION [--runs N] [--folder NAME] [--sort COLUMN] "
             "[--screenshot PNG]");
    int runs = 3;
    int sortColumn = -1;
    std::string folder;
    QString screenshot;
    for (size_t i = 2; i + 1 < args.size(); i += 2) {
        if (args[i] == "--runs")
            runs = std::max(1, std::atoi(args[i + 1].c_str()));
        else if (args[i] == "--screenshot")
            screenshot = QString::fromStdString(args[i + 1]);
        else if (args[i] == "--sort")
            sortColumn = std::atoi(args[i + 1].c_str());
        else if (args[i] == "--folder")
            folder = args[i + 1];
        else
            Fail("unknown option " + args[i]);
    }
    // One run first that is not counted: the icon theme and the type names are loaded once.
    OneRun(args[0], QString::fromStdString(args[1]), folder, sortColumn);
    std::vector<Run> all;
    for (int r = 0; r < runs; ++r) {
        all.push_back(OneRun(args[0], QString::fromStdString(args[1]), folder, sortColumn,
                             r + 1 == runs ? screenshot : QString()));
        std::fprintf(stderr, "run %d: scan %.3f s (%ld entries, %ld root rows), folder %s %.3f s (%ld rows)\n", r + 1,
                     all.back().scan, all.back().entries, all.back().rootRows, all.back().folderName.c_str(),
                     all.back().folder, all.back().folderRows);
    }
    std::vector<double> scans, folders;
    std::string list;
    for (const Run& r : all) {
        scans.push_back(r.scan);
        folders.push_back(r.folder);
        list += (list.empty() ? "" : ",") + std::string("{\"scan_s\":") + std::to_string(r.scan) +
            ",\"folder_s\":" + std::to_string(r.folder) + "}";
    }
    const Run& last = all.back();
    std::printf("{\"scan_s\":%.6f,\"folder_s\":%.6f,\"entries\":%ld,\"root_rows\":%ld,\"folder\":%s,"
                "\"folder_rows\":%ld,\"runs\":[%s]}\n",
                Median(scans), Median(folders), last.entries, last.rootRows, Quoted(last.folderName).c_str(),
                last.folderRows, list.c_str());
    return 0;
}
