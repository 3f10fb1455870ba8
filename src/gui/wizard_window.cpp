/*
 * Lays out the wizard's main window from fixed dialog rectangles and lets the wizard drive it
 * through numeric control ids. Build and BuildMenus create the widgets and menu actions and
 * register them by id; the setters and getters then look an id up among the widgets, then the
 * actions, and many of them fall back on remembered state in unbound_. User input travels the
 * other way: clicks, menu items and keys go through Command or the event filter to the attached
 * wizard, and do nothing there while none is attached. Attach must therefore run before the window
 * does wizard work. Trees are made and dropped per role as the wizard moves between steps, and
 * closing_ silences dialogs once shutdown has begun.
 */
#include "gui/wizard_window.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QFileDialog>
#include <QFrame>
#include <QCloseEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSettings>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>
#include <QToolButton>
#include <QTreeView>

#include "app/control_ids.h"
#include "app/deployment.h"
#include "app/menu_state.h"
#include "app/scan_session.h"
#include "app/wizard_dialog.h"
#include "gui/about_dialog.h"
#include "gui/controls/dialog_page.h"
#include "gui/file_filters_dialog.h"
#include "gui/file_preview_pane.h"
#include "gui/find_files_dialog.h"
#include "gui/info_dialogs.h"
#include "gui/open_with_dialog.h"
#include "gui/recovery_settings_dialog.h"
#include "gui/message_dialogs.h"
#include "gui/saving_dialog.h"
#include "gui/theme_icons.h"

namespace vesker::gui {

namespace {

// Dynamic property that keeps a control's text exactly as the wizard set it. The quick help is
// displayed in a reworked form, so reading the label back would not return the text that was
// given.
const char kTextProperty[] = "veskerText";

// The engines hand over names and texts in UTF-8, and take them back the same way.
QString FromUtf8(const std::string& s)
{
    // The length is passed explicitly, so an embedded null character does not cut the text short.
    // Bytes that are not valid UTF-8 become replacement characters, and such a name does not come
    // back from ToUtf8 unchanged.
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

std::string ToUtf8(const QString& s)
{
    return s.toUtf8().toStdString();
}

// The quick-help texts are laid out for a fixed-width label with spaces; shown here with the
// label's own wrapping, one paragraph per line of the text.
QString QuickHelpDisplay(const QString& text)
{
    // Blank lines are dropped only before the first line that has text; later ones stay as
    // paragraph breaks. For example "\r\n  Scan   the drive \r\n\r\n Next" splits into four lines,
    // loses the first, and becomes "Scan the drive", an empty line and "Next".
    QStringList lines;
    for (const QString& line :
         QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")).split(QLatin1Char('\n'))) {
        const QString clean = line.simplified();
        if (!clean.isEmpty() || !lines.isEmpty())
            lines << clean;
    }
    return lines.join(QLatin1Char('\n'));
}

// Reduces a key press to the few keys the wizard knows. Modifiers are not looked at, so Ctrl+Enter
// counts as Enter. Qt reports Shift+Tab as a key of its own, Backtab, which is why both map to
// Tab.
WizardKey KeyOf(const QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_F1: return WizardKey::F1;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return WizardKey::Tab;
    case Qt::Key_Escape: return WizardKey::Escape;
    case Qt::Key_Return:
    case Qt::Key_Enter: return WizardKey::Enter;
    case Qt::Key_F2: return WizardKey::F2;
    case Qt::Key_Menu: return WizardKey::ContextMenu;
    default: return WizardKey::Other;
    }
}

} // namespace

QtWizardWindow::QtWizardWindow(QWidget* parent)
    : QMainWindow(parent), recovery_(std::make_unique<QtRecoveryWindow>(this))
{
    setWindowTitle(QStringLiteral("Ostrand Vesker for FAT and NTFS"));
    setWindowIcon(ApplicationIcon());
    Build();
    // Must follow Build: the menus are tied to toolbar buttons that are looked up by number, and
    // those exist only once Build has made them.
    BuildMenus();
    // Installed on the application and not on this window, so the filter sees the events of every
    // widget, those of other windows included; eventFilter has to sort out which ones concern it.
    qApp->installEventFilter(this);
    // The Enter key and the commands act on the pane that has the keyboard focus.
    focusWatch_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // Focus that goes to a dialog or to nothing is not reported, so the wizard goes on
        // regarding the last pane as the active one while a dialog is open.
        if (!dlg_ || !now || now->window() != this)
            return;
        if (now == Tree(TreeRole::Folder))
            dlg_->OnFocusIn(true);
        else if (list_->isAncestorOf(now))
            dlg_->OnFocusIn(false);
    });
}

QtWizardWindow::~QtWizardWindow()
{
    // Before the widgets go: their destruction moves the focus, which must not reach a window
    // that is no longer whole.
    disconnect(focusWatch_);
    qApp->removeEventFilter(this);
}

// Registers a widget under its number and places it. Callers give the rectangle in the coordinates
// of the whole dialog, whatever the parent. The number also becomes the object name, and a second
// widget with the same number would replace the first in controls_.
template <class W>
W* QtWizardWindow::Add(int id, W* widget, const QRect& geometry)
{
    widget->setObjectName(QString::number(id));
    controls_[id] = widget;
    // Rectangles are the dialog's; a control in one of the panes is placed relative to it.
    auto* host = qobject_cast<PaneHost*>(widget->parentWidget());
    // Widgets that sit directly on the page, such as the toolbar buttons, already use the dialog's
    // coordinates and get no growth rule.
    if (!host) {
        widget->setGeometry(geometry);
        return widget;
    }
    // Shifts the dialog rectangle into the pane's own coordinates. A control at x 252 in a pane
    // that begins at x 240, say, is placed at x 12. A host that is none of these three keeps the
    // origin 0,0; the trees in the left pane are placed by CreateTree without coming through here.
    QPoint origin;
    if (host == rightPane_)
        origin = DialogPage::RightPaneRect().topLeft();
    else if (host == buttons_)
        origin = DialogPage::ButtonsRect().topLeft();
    else if (host == help_)
        origin = DialogPage::QuickHelpRect().topLeft();
    PaneHost::Grow grow = PaneHost::Grow::None;
    // Says how a control follows a pane that is larger than designed; anything not listed keeps
    // Grow::None. A new control that should use the extra room has to be added here. The two help
    // balloons go with the group boxes: designed at x 712 and 26 wide they end at 738, 8 short of
    // the box edge at 746, and the boxes take Grow::Width.
    switch (id) {
    case kIdFileList: grow = PaneHost::Grow::Fill; break;
    case kIdInfoValue1:
    case kIdInfoValue2:
    case kIdInfoValue3:
    case kIdInfoValue4:
    case kIdInfoValue5:
    case kIdStatusLine:
    case kIdProgress:
    case kIdScanTypeGroup:
    case kIdAdvanceGroup:
    case kIdQuickHelp: grow = PaneHost::Grow::Width; break;
    case kIdScanTypeHelp:
    case kIdScanControlHelp: grow = PaneHost::Grow::FollowRight; break;
    default: break;
    }
    host->Place(widget, geometry.translated(-origin), grow);
    return widget;
}

void QtWizardWindow::Build()
{
    page_ = new DialogPage(this);
    page_->setObjectName(QStringLiteral("102"));
    setCentralWidget(page_);

    // The two panes side by side under a splitter, then the quick help and the buttons.
    splitter_ = new QSplitter(Qt::Horizontal, page_);
    splitter_->setObjectName(QStringLiteral("panes"));
    // Neither pane can be dragged down to nothing; with the minimum widths set below, both stay
    // usable at any position of the handle.
    splitter_->setChildrenCollapsible(false);
    // QRect::right() is the last pixel inside the rectangle, one less than left plus width, hence
    // the -1 in the gaps computed here. A rectangle at 10 that is 100 wide has right() 109, and a
    // neighbour starting at 120 leaves 120 - 109 - 1 = 10 pixels.
    splitter_->setHandleWidth(DialogPage::RightPaneRect().left() - DialogPage::TreeRect().right() - 1);
    leftPane_ = new PaneHost(DialogPage::TreeRect().size(), PaneHost::Card::None, splitter_);
    leftPane_->setObjectName(QStringLiteral("leftPane"));
    leftPane_->setMinimumWidth(120);
    rightPane_ = new PaneHost(DialogPage::RightPaneRect().size(), PaneHost::Card::White, splitter_);
    rightPane_->setObjectName(QStringLiteral("rightPane"));
    // The right pane may grow but does not shrink below its designed width, because its controls
    // are placed by fixed rectangles that need that room.
    rightPane_->setMinimumWidth(DialogPage::RightPaneRect().width());
    splitter_->addWidget(leftPane_);
    splitter_->addWidget(rightPane_);
    splitter_->setStretchFactor(0, 1);
    splitter_->setStretchFactor(1, 2);
    help_ = new PaneHost(DialogPage::QuickHelpRect().size(), PaneHost::Card::Note, page_);
    help_->setObjectName(QStringLiteral("quickHelpPane"));
    help_->setFixedHeight(DialogPage::QuickHelpRect().height());
    help_->setMinimumWidth(DialogPage::QuickHelpRect().width());
    buttons_ = new PaneHost(DialogPage::ButtonsRect().size(), PaneHost::Card::None, page_);
    buttons_->setObjectName(QStringLiteral("buttonsPane"));
    buttons_->setFixedSize(DialogPage::ButtonsRect().size());

    const QRect tree = DialogPage::TreeRect();
    const QRect help = DialogPage::QuickHelpRect();
    const QRect block = DialogPage::ButtonsRect();
    auto* column = new QVBoxLayout(page_);
    const QRect right = DialogPage::RightPaneRect();
    // Margins and spacing are derived from the designed rectangles, so at the designed size the
    // layout reproduces them. The top margin also keeps the layout clear of the banner and the
    // command strip, whose buttons are positioned by hand on the same page.
    column->setContentsMargins(tree.left(), tree.top(), DialogPage::kWidth - right.right() - 1,
                               DialogPage::kHeight - help.bottom() - 1);
    column->setSpacing(help.top() - tree.bottom() - 1);
    column->addWidget(splitter_, 1);
    auto* bottom = new QHBoxLayout;
    // Here two right edges are subtracted from each other, both counted as last pixels, so this
    // difference needs no -1.
    bottom->setContentsMargins(0, 0, right.right() - block.right(), 0);
    bottom->setSpacing(block.left() - help.right() - 1);
    bottom->addWidget(help_, 1);
    bottom->addWidget(buttons_, 0, Qt::AlignTop);
    column->addLayout(bottom);
    splitter_->setSizes({tree.width(), DialogPage::RightPaneRect().width()});

    // Below everything that is drawn over it: the file list, which before the explorer is the
    // white panel of the information rows.
    list_ = Add(kIdFileList, new FileListWidget(rightPane_), DialogPage::RightPaneRect());
    // The handlers stay connected for the life of the window while the wizard may be detached, so
    // each one tests dlg_ before it calls.
    connect(list_, &FileListWidget::rowClicked, this, [this] {
        if (dlg_)
            dlg_->OnListClick();
    });
    connect(list_, &FileListWidget::rowDoubleClicked, this, [this] {
        if (dlg_)
            dlg_->OnListDoubleClick();
    });
    connect(list_, &FileListWidget::contextMenuAt, this, [this](QPoint at) {
        if (!dlg_)
            return;
        // Position and flag are meant for PopupContextMenu, which reads them while OnContextMenu
        // runs. The flag is cleared straight afterwards, so that a later request from the keyboard
        // is placed beside the current row and not at this old mouse position.
        contextAt_ = at;
        contextByMouse_ = true;
        dlg_->Commands().OnContextMenu(true);
        contextByMouse_ = false;
    });
    connect(list_, &FileListWidget::nameEdited, this, [this](int row, const QString& text, bool cancelled) {
        if (dlg_)
            dlg_->Commands().OnEndLabelEdit(row, ToUtf8(text), cancelled);
    });
    BuildPreviewAndMap();

    auto group = [this](int id, const QRect& r) {
        auto* g = Add(id, new QGroupBox(rightPane_), r);
        g->setFlat(false);
        return g;
    };
    // Both boxes cover the same rectangle, and the controls drawn in them overlap too. The wizard
    // has to show one set and hide the other through ShowControl. They are made before their
    // contents because later siblings lie on top of earlier ones.
    group(kIdScanTypeGroup, {246, 280, 500, 96});
    group(kIdAdvanceGroup, {246, 280, 500, 96});

    // The information panel.
    const int captions[] = {kIdInfoCaption1, kIdInfoCaption2, kIdInfoCaption3, kIdInfoCaption4, kIdInfoCaption5};
    const int values[] = {kIdInfoValue1, kIdInfoValue2, kIdInfoValue3, kIdInfoValue4, kIdInfoValue5};
    // Rows are 24 apart and 22 high: the first starts at y 130, the fifth at 130 + 24 * 4 = 226
    // and ends at 248, which leaves room for the status line at 252. A sixth row would run into
    // it.
    for (int row = 0; row < 5; ++row) {
        const int y = 130 + 24 * row;
        auto* caption = Add(captions[row], new QLabel(rightPane_), {252, y, 176, 22});
        caption->setStyleSheet(QStringLiteral("color: #44505e;"));
        auto* value = Add(values[row], new QLabel(rightPane_), {430, y, 314, 22});
        value->setStyleSheet(QStringLiteral("color: #16324f; font-weight: bold;"));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    auto* status = Add(kIdStatusLine, new QLabel(rightPane_), {252, 252, 492, 22});
    status->setStyleSheet(QStringLiteral("color: #2b6a8f; font-style: italic;"));

    // Scan type, at the drive step.
    auto* scanCaption =
        Add(kIdScanTypeCaption, new QLabel(QStringLiteral("Scan Type"), rightPane_), {262, 288, 200, 20});
    scanCaption->setStyleSheet(QStringLiteral("font-weight: bold; color: #1d466f;"));
    // The two radios share a parent, and Qt makes radio buttons with the same parent exclude each
    // other. Moving one to another parent would let both be checked.
    Add(kIdStandardScanRadio, new QRadioButton(QStringLiteral("Standar&d Scan"), rightPane_), {280, 314, 240, 24});
    Add(kIdAdvanceScanRadio, new QRadioButton(QStringLiteral("&Advance Scan"), rightPane_), {280, 342, 240, 24});

    // The Advance Scan range.
    Add(kIdFsCaption, new QLabel(QStringLiteral("Select &File System"), rightPane_), {262, 296, 128, 24});
    auto* combo = Add(kIdFsCombo, new QComboBox(rightPane_), {394, 294, 150, 26});
    // The order matters: SetComboSelection and ComboSelection exchange the bare index, so 0 is
    // FAT16, 1 is FAT32 and 2 is NTFS.
    combo->addItems({QStringLiteral("FAT16"), QStringLiteral("FAT32"), QStringLiteral("NTFS")});
    Add(kIdStartCaption, new QLabel(QStringLiteral("Start Se&ctor"), rightPane_), {262, 334, 128, 24});
    Add(kIdEndCaption, new QLabel(QStringLiteral("&End Sector"), rightPane_), {556, 334, 72, 24});
    // Admits digits only, but also an empty field and a number of any length. Whoever reads the
    // sector fields through ControlText has to cope with "" and with values too large for an
    // integer.
    auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    auto* start = Add(kIdStartSector, new QLineEdit(rightPane_), {394, 332, 150, 26});
    auto* end = Add(kIdEndSector, new QLineEdit(rightPane_), {630, 332, 106, 26});
    for (QLineEdit* e : {start, end})
        e->setValidator(digits);
    // A label's mnemonic works only through its buddy: Alt+F on the first caption moves to the
    // combo, Alt+C and Alt+E to the two sector fields.
    static_cast<QLabel*>(Control(kIdFsCaption))->setBuddy(combo);
    static_cast<QLabel*>(Control(kIdStartCaption))->setBuddy(start);
    static_cast<QLabel*>(Control(kIdEndCaption))->setBuddy(end);

    // The two help balloons.
    for (int id : {kIdScanTypeHelp, kIdScanControlHelp}) {
        auto* b = Add(id, new QToolButton(rightPane_), {712, 288, 26, 26});
        b->setIcon(ThemeIcon("help-browser", QStyle::SP_MessageBoxQuestion));
        b->setIconSize(QSize(20, 20));
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
    }

    auto* search = Add(kIdSearchPartitions, new QPushButton(QStringLiteral("Search &Partitions"), rightPane_),
                       {252, 384, 180, 30});
    search->setIcon(ThemeIcon("system-search", QStyle::SP_FileDialogContentsView));
    auto* progress = Add(kIdProgress, new QProgressBar(rightPane_), {442, 388, 302, 24});
    // SetProgress clamps to these same limits; change both together.
    progress->setRange(0, 100);
    progress->setValue(0);
    progress->setTextVisible(true);
    progress->setFormat(QStringLiteral("%p%"));
    progress->setAlignment(Qt::AlignCenter);

    // Insets the text by 44 on the left, 10 on the right and 8 above and below. The rectangle is
    // still the dialog's, and Add takes the pane's origin off, so the label ends up at 44,8 inside
    // the pane.
    auto* quick = Add(kIdQuickHelp, new QLabel(help_), help.adjusted(44, 8, -10, -8));
    quick->setWordWrap(true);
    quick->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    quick->setStyleSheet(QStringLiteral("color: #4a4326;"));

    auto button = [this](int id, const char* text, const char* icon, QStyle::StandardPixmap fallback, const QRect& r) {
        auto* b = Add(id, new QPushButton(QString::fromLatin1(text), buttons_), r);
        b->setIcon(ThemeIcon(icon, fallback));
        b->setIconSize(QSize(20, 20));
        b->setAutoDefault(false);
        return b;
    };
    auto* back = button(kIdBack, "&Back", "go-previous", QStyle::SP_ArrowBack, {556, 496, 96, 34});
    auto* next = button(kIdNext, "&Next", "go-next", QStyle::SP_ArrowForward, {658, 496, 96, 34});
    next->setLayoutDirection(Qt::RightToLeft); // the arrow after the word
    auto* stop = button(kIdStop, "&Stop", "process-stop", QStyle::SP_BrowserStop, {658, 452, 96, 34});
    (void)back;
    (void)stop;

    // Comes before the loop that hides controls, since a number without a widget is passed over
    // there and its button would stay visible.
    BuildToolbar();

    for (int id : kInitiallyHiddenControls)
        if (QWidget* w = Control(id))
            w->setVisible(false);

    // Buttons and radios report their clicks by number; the combo its user's choice.
    for (int id : {kIdNext, kIdBack, kIdSearchPartitions, kIdStop, kIdAdvanceScanRadio, kIdStandardScanRadio}) {
        // The clicked signal comes from the user or from click(), not from setChecked.
        // SetControlCheck can therefore change a radio without sending a command back to the
        // wizard. The cast relies on each number listed being a push button or a radio.
        auto* b = static_cast<QAbstractButton*>(Control(id));
        connect(b, &QAbstractButton::clicked, this, [this, id] { Command(id); });
    }
    // The activated signal is likewise limited to the user's choice, so SetComboSelection does not
    // come back as a command.
    connect(combo, &QComboBox::activated, this, [this] { Command(kIdFsCombo); });
}

void QtWizardWindow::BuildToolbar()
{
    // Seven command buttons across the strip under the banner, in groups, and the home-page
    // button at its right end. A button follows the state of the menu item that guards it.
    struct Tool {
        // Number of the button and also the command it sends when clicked.
        int id;
        const char* icon;
        QStyle::StandardPixmap fallback;
        const char* tip;
        bool groupEnd;
    };
    const Tool tools[] = {
        {kBtnRecoverSelected, "document-save", QStyle::SP_DialogSaveButton,
         "Copy the selected file(s) and folder(s) to your computer", false},
        {kBtnRecoverAll, "edit-select-all", QStyle::SP_DialogYesToAllButton,
         "Copy all the file(s) and folder(s) to your computer", true},
        {kBtnSaveSnapshot, "document-save-as", QStyle::SP_DialogSaveButton,
         "Saves the snapshot of scan information, so that later on you need not to scan the disk again", false},
        {kBtnLoadSnapshot, "document-open", QStyle::SP_DialogOpenButton,
         "Loads the data from previously saved scan information", true},
        {kBtnFindFiles, "edit-find", QStyle::SP_FileDialogContentsView, "Search the file(s) in the recovered data",
         false},
        {kBtnSettings, "preferences-system", QStyle::SP_FileDialogDetailedView, "Configures the software", true},
        {kBtnLiveUpdate, "software-update-available", QStyle::SP_BrowserReload,
         "Updates the software with latest changes from internet", false},
    };
    const QRect strip = DialogPage::CommandStripRect();
    // Buttons are 34 wide on a pitch of 36, and a group's end adds 8 with a line inside the gap.
    // The first two stand at 8 and 44; x is then 80, the line goes to 82 and the next group begins
    // at 88.
    int x = 8;
    for (const Tool& t : tools) {
        auto* b = Add(t.id, new QToolButton(page_), {x, strip.top() + 2, 34, 32});
        b->setIcon(ThemeIcon(t.icon, t.fallback));
        b->setIconSize(QSize(24, 24));
        b->setAutoRaise(true);
        b->setToolTip(QString::fromLatin1(t.tip));
        // A click leaves the keyboard focus where it was. Commands act on the pane that has the
        // focus, so a button that took it would disturb which selection is meant.
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QToolButton::clicked, this, [this, id = t.id] { Command(id); });
        x += 36;
        if (t.groupEnd) {
            auto* line = new QFrame(page_);
            line->setFrameShape(QFrame::VLine);
            line->setFrameShadow(QFrame::Sunken);
            line->setGeometry(x + 2, strip.top() + 6, 2, 24);
            x += 8;
        }
    }
    auto* home = Add(kBtnHomePage, new QToolButton(page_), {strip.right() - 128, strip.top() + 3, 122, 30});
    home->setText(QStringLiteral("H&ome Page"));
    home->setIcon(ThemeIcon("go-home", QStyle::SP_DirHomeIcon));
    home->setIconSize(QSize(20, 20));
    home->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    home->setAutoRaise(true);
    home->setToolTip(QStringLiteral("Click here to visit software home page"));
    home->setFocusPolicy(Qt::NoFocus);
    connect(home, &QToolButton::clicked, this, [this] { Command(kBtnHomePage); });
    // Hiding it once is not enough, because the wizard may ask for the button again; ShowControl
    // applies the same test.
    if (!Deployment().HasHomePage())
        home->hide();
    // Keeps the button at a constant distance from the right edge. The distance is measured now,
    // while the button is still at its designed place: one that starts 130 from the right goes to
    // x 770 on a page 900 wide.
    connect(page_, &DialogPage::resized, home, [this, home, fromRight = DialogPage::kWidth - home->x()] {
        home->move(page_->width() - fromRight, home->y());
    });
}

namespace {

QSettings LayoutSettings()
{
    // Must stay a return of an unnamed object: QSettings can be neither copied nor moved, and only
    // such a return builds it directly in the caller's variable. Saving and restoring share these
    // names, so they address the same stored values.
    return QSettings(QStringLiteral("vesker"), QStringLiteral("vesker"));
}

} // namespace

void QtWizardWindow::RestoreLayout()
{
    // A value that was not stored leaves that part of the layout as Build made it, which is what
    // happens on a first run. The window's geometry comes before the pane sizes, because resizing
    // the window afterwards would redistribute the splitter.
    QSettings settings = LayoutSettings();
    const QByteArray geometry = settings.value(QStringLiteral("window/geometry")).toByteArray();
    if (!geometry.isEmpty())
        restoreGeometry(geometry);
    const QByteArray panes = settings.value(QStringLiteral("window/panes")).toByteArray();
    if (!panes.isEmpty())
        splitter_->restoreState(panes);
    const QByteArray preview = settings.value(QStringLiteral("window/previewSplit")).toByteArray();
    if (!preview.isEmpty())
        list_->SideSplit()->restoreState(preview);
    // Checking the action emits toggled, which calls ShowPreview; the pane is not shown separately
    // here. With the default of false an unchecked action does not change and nothing is emitted.
    if (QAction* a = Action(kCmdViewPreview))
        a->setChecked(settings.value(QStringLiteral("window/preview"), false).toBool());
}

void QtWizardWindow::SaveLayout() const
{
    QSettings settings = LayoutSettings();
    settings.setValue(QStringLiteral("window/geometry"), saveGeometry());
    settings.setValue(QStringLiteral("window/panes"), splitter_->saveState());
    settings.setValue(QStringLiteral("window/previewSplit"), list_->SideSplit()->saveState());
    const QAction* preview = Action(kCmdViewPreview);
    settings.setValue(QStringLiteral("window/preview"), preview && preview->isChecked());
}

void QtWizardWindow::BuildMenus()
{
    struct Item {
        // Items with number 0 never reach the code that uses their text and icon, so those may be
        // null.
        int id; // 0 for a separator
        const char* text;
        const char* icon;
        QStyle::StandardPixmap fallback;
    };
    struct Popup {
        const char* title;
        std::vector<Item> items;
    };
    const Popup popups[] = {
        {"&Recovery",
         {{kCmdRecoverSelected, "&Recover Selected...", "document-save", QStyle::SP_DialogSaveButton},
          {kCmdRecoverAll, "Recover &All...", "edit-select-all", QStyle::SP_DialogYesToAllButton},
          {0, nullptr, nullptr, QStyle::SP_CustomBase},
          {kCmdSaveSnapshot, "&Save Recovery Snapshot...", "document-save-as", QStyle::SP_DialogSaveButton},
          {kCmdLoadSnapshot, "&Load Recovery Snapshot...", "document-open", QStyle::SP_DialogOpenButton},
          {0, nullptr, nullptr, QStyle::SP_CustomBase},
          {kCmdOpenDiskImage, "Open Disk &Image...", "document-open", QStyle::SP_DialogOpenButton},
          {0, nullptr, nullptr, QStyle::SP_CustomBase},
          {kCmdExit, "E&xit...", "application-exit", QStyle::SP_DialogCloseButton}}},
        {"&View",
         {{kCmdViewIcons, "Ico&ns", "view-grid-symbolic", QStyle::SP_FileDialogListView},
          {kCmdViewList, "&List", "view-list-bullet-symbolic", QStyle::SP_FileDialogListView},
          {kCmdViewDetails, "&Details", "view-list-symbolic", QStyle::SP_FileDialogDetailedView},
          {0, nullptr, nullptr, QStyle::SP_CustomBase},
          {kCmdViewPreview, "&Preview Pane", "view-preview", QStyle::SP_FileDialogContentsView}}},
        {"&Tools",
         {{kCmdFindFiles, "&Find Files...", "edit-find", QStyle::SP_FileDialogContentsView},
          {kCmdFileFilters, "File Fi&lters...", "view-conceal-symbolic", QStyle::SP_FileDialogInfoView},
          {kCmdSettings, "Se&ttings...", "preferences-system", QStyle::SP_FileDialogDetailedView},
          {0, nullptr, nullptr, QStyle::SP_CustomBase},
          {kCmdDriveInformation, "&Drive Information", "drive-harddisk", QStyle::SP_DriveHDIcon},
          {0, nullptr, nullptr, QStyle::SP_CustomBase},
          {kCmdLiveUpdate, "Live &Update", "software-update-available", QStyle::SP_BrowserReload}}},
        {"&Help",
         {{kCmdHelpContents, "&Contents", "help-contents", QStyle::SP_DialogHelpButton},
          {kCmdAbout, "&About Ostrand Vesker...", "help-about", QStyle::SP_MessageBoxInformation}}},
    };
    for (const Popup& popup : popups) {
        QMenu* menu = menuBar()->addMenu(QString::fromLatin1(popup.title));
        for (const Item& item : popup.items) {
            if (item.id == 0) {
                menu->addSeparator();
                continue;
            }
            QAction* a = menu->addAction(ThemeIcon(item.icon, item.fallback), QString::fromLatin1(item.text));
            a->setObjectName(QString::number(item.id));
            a->setIconVisibleInMenu(true);
            // Registering makes the item reachable for ShowControl and EnableControl, which fall
            // back on actions when a number has no widget.
            RegisterAction(item.id, a);
            // Handled by the window itself and not sent through Command; the same goes for the
            // preview item below.
            if (item.id == kCmdOpenDiskImage) {
                a->setShortcut(QKeySequence::Open);
                connect(a, &QAction::triggered, this, &QtWizardWindow::OpenDiskImage);
                continue;
            }
            if (item.id == kCmdViewPreview) {
                a->setCheckable(true);
                a->setShortcut(QKeySequence(Qt::Key_F3));
                // Uses toggled and not triggered, so that the pane follows the check mark also
                // when RestoreLayout sets it from code.
                connect(a, &QAction::toggled, this, &QtWizardWindow::ShowPreview);
                continue;
            }
            connect(a, &QAction::triggered, this, [this, id = item.id] { Command(id); });
        }
    }
    // A toolbar button looks as available as the menu item that guards it.
    for (int button :
         {kBtnRecoverSelected, kBtnRecoverAll, kBtnSaveSnapshot, kBtnLoadSnapshot, kBtnFindFiles, kBtnSettings}) {
        // ToolbarGuard must name an item registered in the loop above, because the pointer is used
        // without a test. Enabling or disabling the menu item carries over to the button; a state
        // set on the button alone lasts only until the item next changes. The Live Update button
        // is not in the list and keeps its own state.
        QAction* guard = actions_[ToolbarGuard(button)];
        QWidget* b = Control(button);
        connect(guard, &QAction::changed, b, [b, guard] { b->setEnabled(guard->isEnabled()); });
        b->setEnabled(guard->isEnabled());
    }
    // Adds the menu bar's height so that the page below it gets the designed size. The bar has to
    // be filled first, since its size hint depends on its menus.
    resize(DialogPage::kWidth, DialogPage::kHeight + menuBar()->sizeHint().height());
}

// Connects the window to a wizard, or detaches it when given null. The previous wizard loses its
// command host first. The window keeps plain pointers to the wizard and to the Recovery member of
// its session and deletes neither, so it has to be detached before the wizard is destroyed.
void QtWizardWindow::Attach(Wizard* dlg)
{
    if (dlg_)
        dlg_->SetCommandHost(nullptr);
    dlg_ = dlg;
    recovery_->SetControl(dlg ? &dlg->Session().Recovery : nullptr);
    if (dlg) {
        dlg->SetRecoveryWindow(recovery_.get());
        dlg->SetCommandHost(this);
    }
}

void QtWizardWindow::Command(int id)
{
    if (dlg_)
        dlg_->OnCommand(id);
}

QWidget* QtWizardWindow::Control(int id) const
{
    auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second;
}

void QtWizardWindow::RegisterAction(int id, QAction* action)
{
    actions_[id] = action;
}

// Looks for a widget, then for a menu action; when the number has neither, the request is noted in
// unbound_. The wizard can thus set a number that has no control here and read the same value
// back. EnableControl works the same way.
void QtWizardWindow::ShowControl(int id, bool visible)
{
    // A deployment without a home page has no button for it.
    if (id == kBtnHomePage && !Deployment().HasHomePage())
        visible = false;
    if (QWidget* w = Control(id))
        w->setVisible(visible);
    else if (auto a = actions_.find(id); a != actions_.end() && a->second)
        a->second->setVisible(visible);
    else
        unbound_[id].visible = visible;
}

void QtWizardWindow::EnableControl(int id, bool enabled)
{
    if (QWidget* w = Control(id))
        w->setEnabled(enabled);
    else if (auto a = actions_.find(id); a != actions_.end() && a->second)
        a->second->setEnabled(enabled);
    else
        unbound_[id].enabled = enabled;
}

bool QtWizardWindow::ControlShown(int id) const
{
    // Asks for the control's own hidden flag. isVisible would also be false while the window or a
    // parent is not on screen, and the wizard would read back something other than what it set.
    if (QWidget* w = Control(id))
        return !w->isHidden();
    if (auto a = actions_.find(id); a != actions_.end() && a->second)
        return a->second->isVisible();
    // A number that was never set counts as shown, and in ControlEnabled as enabled, whereas its
    // text is empty, its check is off and its combo index is -1.
    auto u = unbound_.find(id);
    return u == unbound_.end() || u->second.visible;
}

bool QtWizardWindow::ControlEnabled(int id) const
{
    // Judges the control as if the page itself were enabled, so disabling the whole page or window
    // does not make each control look disabled to the wizard.
    if (QWidget* w = Control(id))
        return w->isEnabledTo(page_);
    if (auto a = actions_.find(id); a != actions_.end() && a->second)
        return a->second->isEnabled();
    auto u = unbound_.find(id);
    return u == unbound_.end() || u->second.enabled;
}

void QtWizardWindow::SetControlText(int id, const std::string& text)
{
    QWidget* w = Control(id);
    if (!w) {
        unbound_[id].text = text;
        return;
    }
    const QString t = FromUtf8(text);
    // Stored before any reworking for display, and ControlText returns this copy for labels and
    // buttons.
    w->setProperty(kTextProperty, t);
    // Has to be tested before the general label case, which would show the text with its padding
    // spaces.
    if (id == kIdQuickHelp)
        static_cast<QLabel*>(w)->setText(QuickHelpDisplay(t));
    else if (auto* label = qobject_cast<QLabel*>(w))
        label->setText(t);
    else if (auto* edit = qobject_cast<QLineEdit*>(w))
        edit->setText(t);
    else if (auto* button = qobject_cast<QAbstractButton*>(w))
        button->setText(t);
    else if (auto* box = qobject_cast<QGroupBox*>(w))
        box->setTitle(t);
}

std::string QtWizardWindow::ControlText(int id) const
{
    QWidget* w = Control(id);
    if (!w) {
        auto u = unbound_.find(id);
        return u == unbound_.end() ? std::string() : u->second.text;
    }
    // Edit fields and combos are read live because the user changes them. If the wizard sets the
    // start sector to "63" and the user types 2048, the answer must be "2048" and not the stored
    // "63".
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        return ToUtf8(edit->text());
    if (auto* combo = qobject_cast<QComboBox*>(w))
        return ToUtf8(combo->currentText());
    const QVariant stored = w->property(kTextProperty);
    if (stored.isValid())
        return ToUtf8(stored.toString());
    if (auto* label = qobject_cast<QLabel*>(w))
        return ToUtf8(label->text());
    if (auto* button = qobject_cast<QAbstractButton*>(w))
        return ToUtf8(button->text());
    return {};
}

void QtWizardWindow::SetComboSelection(int id, int index)
{
    // An index outside the list clears the selection: with three entries, 2 selects the last and 3
    // becomes -1. Without a combo the index is remembered unchecked.
    if (auto* combo = qobject_cast<QComboBox*>(Control(id)))
        combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
    else
        unbound_[id].combo = index;
}

int QtWizardWindow::ComboSelection(int id) const
{
    if (auto* combo = qobject_cast<QComboBox*>(Control(id)))
        return combo->currentIndex();
    auto u = unbound_.find(id);
    return u == unbound_.end() ? -1 : u->second.combo;
}

void QtWizardWindow::SetProgress(int position)
{
    // QProgressBar ignores a value outside its range and would stay at the old position, so 104 is
    // brought down to 100 to fill the bar.
    static_cast<QProgressBar*>(Control(kIdProgress))->setValue(std::clamp(position, 0, 100));
}

void QtWizardWindow::SetControlHint(int id, const std::string& text)
{
    // Unlike texts and states, a hint for a number without a widget is dropped and not remembered.
    QWidget* w = Control(id);
    if (!w)
        return;
    const QString t = FromUtf8(text);
    // A text that begins with '<' is taken as rich text, and its icon sources are replaced by
    // inline pictures; anything else is used as it is.
    w->setToolTip(t.startsWith(QLatin1Char('<')) ? ResolveIconSources(t) : t);
}

void QtWizardWindow::SetControlCheck(int id, bool checked)
{
    if (auto* b = qobject_cast<QAbstractButton*>(Control(id))) {
        // An exclusive radio cannot be cleared directly; its partner's check clears it.
        const bool exclusive = b->autoExclusive();
        if (!checked && exclusive)
            b->setAutoExclusive(false);
        // Runs between switching exclusivity off and restoring it. Without the first, clearing the
        // checked radio would have no effect; without the second, the radio would drop out of its
        // pair. Afterwards both radios may be unchecked.
        b->setChecked(checked);
        b->setAutoExclusive(exclusive);
    } else {
        unbound_[id].checked = checked;
    }
}

bool QtWizardWindow::ControlChecked(int id) const
{
    if (auto* b = qobject_cast<QAbstractButton*>(Control(id)))
        return b->isChecked();
    auto u = unbound_.find(id);
    return u != unbound_.end() && u->second.checked;
}

void QtWizardWindow::FocusControl(int id)
{
    // The list is a container around several views, so the focus goes to the view in use.
    if (id == kIdFileList)
        list_->ActiveView()->setFocus();
    else if (QWidget* w = Control(id))
        w->setFocus();
}

void QtWizardWindow::CreateTree(TreeRole role)
{
    // There is at most one tree per role. The previous one is retired first, and its items are not
    // carried over.
    DestroyTree(role);
    auto* tree = new WizardTreeWidget(role, leftPane_);
    tree->setObjectName(QStringLiteral("tree%1").arg(static_cast<int>(role)));
    leftPane_->Place(tree, tree->rect(), PaneHost::Grow::Fill);
    tree->onLeftPress = [this](TreeRole r, const TreeHit& hit) {
        if (dlg_)
            dlg_->OnTreeClicked(r, hit);
    };
    if (role == TreeRole::Device) {
        // Disk images dropped on the drive list are added to it.
        tree->setAcceptDrops(true);
        tree->viewport()->setAcceptDrops(true);
        tree->setDragDropMode(QAbstractItemView::DropOnly);
        // Drags over a tree are delivered to its viewport, not to the tree widget, and eventFilter
        // compares with the viewport for the same reason.
        tree->viewport()->installEventFilter(this);
    }
    if (role == TreeRole::Partition) {
        connect(tree, &QTreeWidget::itemSelectionChanged, this, &QtWizardWindow::SyncMapSelection);
        // Starting a running timer begins its interval again, so a tree filled item by item keeps
        // putting the map's update off until the items stop coming.
        mapTimer_->start();
    }
    tree->show();
    tree->raise();
    trees_[static_cast<size_t>(role)] = tree;
    // Needs the new tree in its slot, since the tab order is built by walking trees_.
    UpdateTabOrder();
}

void QtWizardWindow::OpenDiskImage()
{
    if (!dlg_)
        return;
    QFileDialog dialog(this, QStringLiteral("Open Disk Image"));
    dialog.setObjectName(QStringLiteral("openDiskImage"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(
        {QStringLiteral("Disk images (*.img *.dd *.raw *.bin *.iso *.ima *.vfd)"), QStringLiteral("All files (*)")});
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // Paths go to the wizard as encodeName gives them, in the encoding used for file names, and
    // not through ToUtf8 as displayed texts do.
    dlg_->AddDiskImage(QFile::encodeName(dialog.selectedFiles().first()).toStdString());
}

bool QtWizardWindow::DropOnDriveList(QEvent* event)
{
    // The cast holds for the three event types that eventFilter sends here: Qt derives the drag
    // enter and drag move events from QDropEvent.
    auto* drag = static_cast<QDropEvent*>(event);
    const QMimeData* data = drag->mimeData();
    std::vector<std::string> files;
    if (data && data->hasUrls())
        for (const QUrl& url : data->urls())
            if (url.isLocalFile())
                files.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
    // Drops are taken only at step 0 and only if at least one local file is among them; addresses
    // that are not local files are left out without refusing the rest. The result is true either
    // way, so the tree does not handle the drag itself.
    if (files.empty() || !dlg_ || dlg_->Session().WizardStep != 0) {
        event->ignore();
        return true;
    }
    drag->acceptProposedAction();
    if (event->type() == QEvent::Drop) {
        // After the drop has been answered: adding a drive makes the tree afresh.
        QMetaObject::invokeMethod(
            this,
            [this, files] {
                // Runs later from the event loop with its own copy of the list. dlg_ is tested for
                // each file because the wizard may have been detached by then.
                for (const std::string& f : files)
                    if (dlg_)
                        dlg_->AddDiskImage(f);
            },
            Qt::QueuedConnection);
    }
    return true;
}

void QtWizardWindow::DestroyTree(TreeRole role)
{
    QPointer<WizardTreeWidget>& slot = trees_[static_cast<size_t>(role)];
    if (slot) {
        // Deleted once control returns to the event loop: the press that led here may still be
        // running inside it.
        slot->hide();
        slot->onLeftPress = nullptr;
        slot->deleteLater();
    }
    // Cleared at once although the widget lives a little longer, so Tree reports no tree for the
    // role and a new one can take the slot straight away.
    slot = nullptr;
    if (role == TreeRole::Partition)
        mapTimer_->start();
}

WizardTreeWidget* QtWizardWindow::Tree(TreeRole role) const
{
    // Null when the role has no tree at the moment, a normal state that the callers test for.
    return trees_[static_cast<size_t>(role)];
}

void QtWizardWindow::InsertTreeItem(TreeRole role, TreeItem handle, TreeItem parent, const std::string& text, int image,
                                    int selectedImage)
{
    if (WizardTreeWidget* t = Tree(role))
        t->Insert(handle, parent, FromUtf8(text), image, selectedImage);
    if (role == TreeRole::Partition)
        mapTimer_->start();
}

void QtWizardWindow::DeleteTreeItem(TreeRole role, TreeItem item)
{
    if (WizardTreeWidget* t = Tree(role))
        t->Remove(item);
    if (role == TreeRole::Partition)
        mapTimer_->start();
}

void QtWizardWindow::ExpandTreeItem(TreeRole role, TreeItem item)
{
    if (WizardTreeWidget* t = Tree(role))
        if (QTreeWidgetItem* i = t->Item(item))
            i->setExpanded(true);
}

void QtWizardWindow::SelectTreeItem(TreeRole role, TreeItem item)
{
    WizardTreeWidget* t = Tree(role);
    if (!t)
        return;
    // A handle that is not in the tree clears the selection and does not leave the old one
    // standing.
    if (QTreeWidgetItem* i = t->Item(item))
        t->setCurrentItem(i);
    else
        t->clearSelection();
}

TreeItem QtWizardWindow::SelectedTreeItem(TreeRole role) const
{
    WizardTreeWidget* t = Tree(role);
    if (!t)
        return 0;
    // Zero stands for no item, so a missing tree and an empty selection give the same answer.
    const auto selected = t->selectedItems();
    return selected.isEmpty() ? 0 : t->Handle(selected.first());
}

TreeItem QtWizardWindow::TreeItemParent(TreeRole role, TreeItem item) const
{
    WizardTreeWidget* t = Tree(role);
    QTreeWidgetItem* i = t ? t->Item(item) : nullptr;
    return i ? t->Handle(i->parent()) : 0;
}

std::string QtWizardWindow::TreeItemText(TreeRole role, TreeItem item) const
{
    WizardTreeWidget* t = Tree(role);
    QTreeWidgetItem* i = t ? t->Item(item) : nullptr;
    return i ? ToUtf8(i->text(0)) : std::string();
}

void QtWizardWindow::FocusTree(TreeRole role)
{
    if (WizardTreeWidget* t = Tree(role))
        t->setFocus();
}

void QtWizardWindow::SetTreeItemText(TreeRole role, TreeItem item, const std::string& text)
{
    if (WizardTreeWidget* t = Tree(role))
        if (QTreeWidgetItem* i = t->Item(item))
            i->setText(0, FromUtf8(text));
}

void QtWizardWindow::SetTreeItemDetail(TreeRole role, TreeItem item, const std::string& text)
{
    if (WizardTreeWidget* t = Tree(role))
        t->SetDetail(item, FromUtf8(text));
}

std::vector<TreeItem> QtWizardWindow::TreeItemChildren(TreeRole role, TreeItem item) const
{
    std::vector<TreeItem> out;
    WizardTreeWidget* t = Tree(role);
    if (!t)
        return out;
    // Item 0 stands for the tree's root and yields the top-level items. The result holds direct
    // children only, in the order shown, and is empty for an unknown handle.
    if (item == 0) {
        for (int i = 0; i < t->topLevelItemCount(); ++i)
            out.push_back(t->Handle(t->topLevelItem(i)));
    } else if (QTreeWidgetItem* parent = t->Item(item)) {
        out.reserve(static_cast<size_t>(parent->childCount()));
        for (int i = 0; i < parent->childCount(); ++i)
            out.push_back(t->Handle(parent->child(i)));
    }
    return out;
}

QAction* QtWizardWindow::Action(int id) const
{
    auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second.data();
}

int QtWizardWindow::ChooseApplication(const std::string& path, const std::string& mimeType,
                                      const std::vector<ApplicationChoice>& apps, std::string* program)
{
    // No dialog is opened once the window is closing; -1 is returned and program is left as it
    // was.
    if (closing_)
        return -1;
    COpenWithDlg dlg(path, mimeType, apps, this);
    return dlg.Run(program);
}

void QtWizardWindow::RunFindFiles()
{
    if (!dlg_)
        return;
    CFindFilesDlg dlg(dlg_->Session(), dlg_->Surface(), this);
    // The hit belongs to the dialog, so it is used here while the dialog still exists. An accepted
    // dialog without a chosen file changes nothing.
    if (dlg.exec() == QDialog::Accepted && dlg.Chosen())
        ShowInExplorer(*dlg.Chosen());
}

// Opens the folder that holds a found file and selects the file's row. It uses dlg_ without a
// test, so callers must make sure a wizard is attached. Outside step 3, or with an empty folder
// tree, it does nothing.
void QtWizardWindow::ShowInExplorer(const FindHit& hit)
{
    ScanSession& s = dlg_->Session();
    WizardTreeWidget* tree = Tree(TreeRole::Folder);
    if (s.WizardStep != 3 || !tree || tree->topLevelItemCount() == 0)
        return;
    // The folder as a press on its tree item opens it (the root when the file is at the top),
    // then the file's row, found by its identifier and name.
    const TreeItem folder = hit.FolderItem != 0 ? hit.FolderItem : tree->Handle(tree->topLevelItem(0));
    // Set before the folder is opened, because a narrower choice of rows could leave the file out
    // of the list searched below.
    list_->SetShow(ShowRows::All);
    // Marks the tree as the active pane, so that the folder just selected is what gets opened, and
    // not a row of the list.
    s.TreeHasFocus = 1;
    SelectTreeItem(TreeRole::Folder, folder);
    dlg_->OpenSelectedEntry();
    // Both the identifier in column 5 and the name in column 0 must match, and the first such row
    // wins. If none matches, the folder stays open with the tree still marked as active.
    for (int r = 0; r < list_->RowCount(); ++r)
        if (list_->Text(r, 5) == hit.Id && list_->Text(r, 0) == hit.OwnName) {
            list_->SelectRows({r});
            list_->ActiveView()->setFocus();
            // Set directly as well, because moving the focus reports nothing when the view already
            // had it or the window is not active.
            s.TreeHasFocus = 0;
            break;
        }
}

void QtWizardWindow::RunFileFilters()
{
    if (!dlg_)
        return;
    CFileFiltersDlg dlg(dlg_->Session(), dlg_->Surface(), this);
    dlg.exec();
}

void QtWizardWindow::RunRecoverySettings()
{
    if (!dlg_)
        return;
    CRecoverySettingsDlg dlg(dlg_->Session().Settings, this, &dlg_->Session().FatTimeZone);
    dlg.exec();
}

void QtWizardWindow::RunDriveInformation(const DriveInfoTexts& texts)
{
    // Needs no wizard: the texts arrive ready made, as they do for the properties dialog.
    CDriveInfoDlg dlg(texts, this);
    dlg.exec();
}

void QtWizardWindow::RunProperties(const PropertiesTexts& texts)
{
    CPropertiesDlg dlg(texts, this);
    dlg.exec();
}

void QtWizardWindow::RunAbout()
{
    CAboutDlg dlg(this);
    dlg.exec();
}

namespace {

// Shared by saving and loading. It returns false when the user cancels, and path is then left
// untouched; path must not be null.
bool RunSnapshotDialog(QWidget* parent, bool save, std::string* path)
{
    QFileDialog dialog(parent,
                       save ? QStringLiteral("Save Recovery Snapshot") : QStringLiteral("Load Recovery Snapshot"));
    dialog.setObjectName(save ? QStringLiteral("saveSnapshot") : QStringLiteral("loadSnapshot"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilter(QString::fromLatin1(QtWizardWindow::kSnapshotFilter));
    if (save) {
        // Asks before overwriting; the folder must exist.
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFiles);
    }
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty())
        return false;
    // With several files chosen the last one is used.
    *path = QFile::encodeName(files.last()).toStdString();
    return true;
}

} // namespace

bool QtWizardWindow::ChooseSnapshotToSave(std::string* path)
{
    return RunSnapshotDialog(this, true, path);
}

bool QtWizardWindow::ChooseSnapshotToLoad(std::string* path)
{
    return RunSnapshotDialog(this, false, path);
}

void QtWizardWindow::PopupContextMenu(bool openWithEnabled)
{
    // The menu and its actions exist only until this method returns. A queued command still
    // arrives afterwards, because it is posted to the window and carries its own copy of the
    // number.
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("140"));
    auto add = [this, &menu](QMenu* into, int id, const char* text, const char* icon = nullptr,
                             QStyle::StandardPixmap fallback = QStyle::SP_CustomBase) {
        QAction* a = icon ? into->addAction(ThemeIcon(icon, fallback), QString::fromLatin1(text))
                          : into->addAction(QString::fromLatin1(text));
        a->setObjectName(QString::number(id));
        // Queued: a command that opens an editor must run once the menu has closed and handed
        // the focus back, or the focus coming back ends the edit it has just begun.
        connect(
            a, &QAction::triggered, this, [this, id] { Command(id); }, Qt::QueuedConnection);
        (void)menu;
        return a;
    };
    add(&menu, kCtxOpen, "&Open", "document-open", QStyle::SP_DialogOpenButton);
    add(&menu, kCtxOpenWith, "Open &With...", "system-run", QStyle::SP_FileDialogStart)->setEnabled(openWithEnabled);
    menu.addSeparator();
    add(&menu, kCtxRecoverSelected, "&Recover Selected...", "document-save", QStyle::SP_DialogSaveButton);
    add(&menu, kCtxRecoverAll, "Recover &All...", "edit-select-all", QStyle::SP_DialogYesToAllButton);
    menu.addSeparator();
    QMenu* view = menu.addMenu(QStringLiteral("&View"));
    view->setObjectName(QStringLiteral("view"));
    add(view, kCtxViewIcons, "Ico&ns     ", "view-grid-symbolic", QStyle::SP_FileDialogListView);
    add(view, kCtxViewList, "&List", "view-list-bullet-symbolic", QStyle::SP_FileDialogListView);
    add(view, kCtxViewDetails, "&Details", "view-list-symbolic", QStyle::SP_FileDialogDetailedView);
    menu.addSeparator();
    add(&menu, kCtxFindFiles, "&Find Files...", "edit-find", QStyle::SP_FileDialogContentsView);
    menu.addSeparator();
    add(&menu, kCtxRename, "Re&name", "document-edit-symbolic", QStyle::SP_FileDialogDetailedView);
    menu.addSeparator();
    add(&menu, kCtxSettings, "&Settings...", "preferences-system", QStyle::SP_FileDialogDetailedView);
    menu.addSeparator();
    add(&menu, kCtxProperties, "&Properties...", "document-properties", QStyle::SP_FileDialogInfoView);

    QPoint at = contextAt_;
    if (!contextByMouse_) {
        // From the keyboard: beside the selected row.
        QAbstractItemView* v = list_->ActiveView();
        // Without a current row the rectangle is invalid, and the menu opens near the view's top
        // left corner, at 8,8.
        const QRect r = v->visualRect(v->currentIndex());
        at = v->viewport()->mapToGlobal(r.isValid() ? r.center() : QPoint(8, 8));
    }
    // Points to a local object, so it is valid only while exec runs and is cleared directly after.
    contextMenu_ = &menu;
    menu.exec(at);
    contextMenu_ = nullptr;
}

void QtWizardWindow::EditListLabel(int row)
{
    list_->EditName(row);
}

void QtWizardWindow::EndProcess(int exitCode)
{
    // Set before close(), so closeEvent accepts at once without asking the wizard, and messages
    // raised during shutdown open no dialog. The layout is not saved on this path.
    closing_ = true;
    if (dlg_)
        dlg_->RequestStop();
    close();
    // When a handler is set it takes over entirely, and the event loop is not told to exit from
    // here.
    if (onEndProcess)
        onEndProcess(exitCode);
    else
        QCoreApplication::exit(exitCode);
}

int QtWizardWindow::ShowMessage(const std::string& text, int kind)
{
    // Once the window is closing, the caller gets 2 back without anything being shown; AskYesNo
    // does the same.
    if (closing_)
        return 2;
    // A window that is not on screen is not used as the parent, so the message stands as a window
    // of its own.
    CMessageDlg dlg(text, kind, isVisible() ? this : nullptr);
    return dlg.Run();
}

int QtWizardWindow::AskYesNo(const std::string& text, int kind)
{
    if (closing_)
        return 2;
    CConfirmDlg dlg(text, kind, isVisible() ? this : nullptr);
    return dlg.Run();
}

bool QtWizardWindow::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // The map is shown with the partition tree, where the advance range controls are not.
    if ((type == QEvent::Show || type == QEvent::Hide) && mapTimer_ &&
        (watched == Tree(TreeRole::Partition) || watched == Control(kIdAdvanceGroup)))
        mapTimer_->start();
    if (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop) {
        // With no tree for the drive list, or a drag over any other widget, the event goes on to
        // its normal receiver.
        WizardTreeWidget* devices = Tree(TreeRole::Device);
        if (devices && watched == devices->viewport())
            return DropOnDriveList(event);
        return false;
    }
    if (event->type() != QEvent::KeyPress || !dlg_ || !watched->isWidgetType())
        return false;
    auto* w = static_cast<QWidget*>(watched);
    // Keys reach the focus widget first (the window itself when nothing has the focus);
    // their propagation to parents is not looked at again.
    QWidget* focus = QApplication::focusWidget();
    // Skips keys for other windows, so an open dialog handles its own. Within this window a press
    // counts once, at the focus widget, and not again when Qt passes it up to the parents.
    if (w->window() != this || (focus ? w != focus : w != this))
        return false;
    const WizardKey key = KeyOf(static_cast<QKeyEvent*>(event));
    // Tab is left to Qt, which walks the order set by UpdateTabOrder; ordinary characters go on to
    // the widget that has the focus.
    if (key == WizardKey::Other || key == WizardKey::Tab)
        return false;
    // Enter on a focused push button presses it, as Space does.
    if (key == WizardKey::Enter && RenameIdle())
        if (auto* button = qobject_cast<QPushButton*>(focus)) {
            // The click reaches the wizard through the button's usual connection. Returning true
            // ends the key there, otherwise HandleKey would act on the same Enter a second time.
            // While a name is being edited this branch is skipped and Enter goes to HandleKey.
            button->click();
            return true;
        }
    // The wizard's answer decides whether the key stops here or still reaches the widget.
    return dlg_->HandleKey(key);
}

bool QtWizardWindow::RenameIdle() const
{
    // Also false without a wizard, so callers need no separate test.
    return dlg_ && dlg_->Session().RenameInProgress == 0;
}

void QtWizardWindow::UpdateTabOrder()
{
    // Panes first (the tree, then the list), then the fields of the right pane, then the
    // buttons along the bottom, in reading order.
    std::vector<QWidget*> chain;
    // Roles without a tree are skipped. CreateTree calls this again each time because a new tree
    // is not yet part of the order.
    for (const auto& tree : trees_)
        if (tree)
            chain.push_back(tree);
    chain.push_back(list_->Details());
    chain.push_back(list_->Icons());
    if (preview_)
        for (QWidget* w : preview_->FocusChain())
            chain.push_back(w);
    for (int id : {kIdStandardScanRadio, kIdAdvanceScanRadio, kIdFsCombo, kIdStartSector, kIdEndSector,
                   kIdSearchPartitions, kIdStop, kIdBack, kIdNext})
        chain.push_back(Control(id));
    // Links neighbours from front to back: for a, b, c it sets a before b, then b before c. Qt
    // inserts the second widget after the first, so calls in another order could undo earlier
    // links.
    for (size_t i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}

void QtWizardWindow::closeEvent(QCloseEvent* event)
{
    // Taken when EndProcess closes the window, or when a close follows one already accepted; the
    // wizard is not asked again.
    if (closing_) {
        event->accept();
        return;
    }
    // Asked while closing_ is still false, so a question the wizard puts through AskYesNo does
    // appear. A refusal leaves the window and the flag unchanged, and a later close asks again.
    if (dlg_ && !dlg_->OnClose()) {
        event->ignore();
        return;
    }
    closing_ = true;
    if (dlg_)
        dlg_->RequestStop();
    // Done before the event is accepted, while the window and its splitters still have the sizes
    // the user left.
    if (rememberLayout_)
        SaveLayout();
    event->accept();
}

} // namespace vesker::gui
