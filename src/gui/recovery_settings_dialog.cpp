/*
 * Shows the recovery options as a form and writes them back when OK is pressed. The constructor
 * builds the widgets and fills them from settings_, using ChoiceFromSettings for the lists and
 * radio groups and the settings fields themselves for the boxes and the code page. accept() takes
 * the way back: it gathers the widgets into a RecoverySettingsChoice, checks the time zone text,
 * and then writes to the caller's settings and zone. Cancel goes through reject(), which stores
 * nothing. eventFilter() joins the separate text labels to their radio buttons.
 */
#include "gui/recovery_settings_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <cstdlib>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "disk/read_settings.h"
#include "model/entry_times.h"
#include "tools/settings_choice.h"

namespace vesker::gui {

namespace {

// Name of the dynamic property that holds a label's radio button. The constructor sets it and
// eventFilter() reads it, so both must use this one name.
const char kPartnerProperty[] = "veskerRadio";

} // namespace

// settings and zone are kept by reference and pointer, not copied, so both must outlive the
// dialog. With a null zone the time zone row isn't built and zoneEdit_ stays null, which accept()
// has to allow for.
CRecoverySettingsDlg::CRecoverySettingsDlg(RecoverySettings& settings, QWidget* parent, FatZone* zone)
    : ToolDialog(QStringLiteral("Recovery Settings"), 304, 265, parent), settings_(settings), zone_(zone)
{
    // Item i stands at index i - 1, so index 0 shows "1" and index count - 1 shows the highest
    // number.
    auto numbers = [this](int id, int count) {
        auto* combo = Named(id, new QComboBox(this));
        for (int i = 1; i <= count; ++i)
            combo->addItem(QString::number(i));
        combo->setMaxVisibleItems(12);
        return combo;
    };
    auto* readGroup = Named(1073, new QGroupBox(QStringLiteral("Sectors to read in single attempt"), this));
    auto* readCaption = Named(1084, new QLabel(QStringLiteral("Sectors to read in single attempt"), readGroup));
    sectors_ = numbers(1037, kSectorsPerReadItems);
    // The list was made as a child of the dialog; it moves into the group box because that box's
    // layout places it.
    sectors_->setParent(readGroup);
    auto* readRow = new QHBoxLayout(readGroup);
    readRow->addWidget(readCaption, 1);
    readRow->addWidget(sectors_);

    // A bare radio with its text in a label beside it; a click on the label checks the radio.
    auto radioGroup = [this](int groupId, const char* title, int firstRadio, int firstLabel, const char* const texts[3],
                             QButtonGroup** group) {
        auto* box = Named(groupId, new QGroupBox(QString::fromLatin1(title), this));
        auto* grid = new QGridLayout(box);
        *group = new QButtonGroup(this);
        (*group)->setExclusive(true);
        // The ids run on from the first one given: for the duplicate group the radios get 1038,
        // 1039 and 1040 and their labels 1088, 1089 and 1090. The position i is also the button's
        // id in the group, which lets the code below and accept() fetch it with button(i).
        for (int i = 0; i < 3; ++i) {
            auto* radio = Named(firstRadio + i, new QRadioButton(box));
            auto* label = Named(firstLabel + i, new QLabel(QString::fromLatin1(texts[i]), box));
            // The label carries a pointer to its radio, and the dialog filters the label's events.
            // Both are needed: without the property eventFilter() finds no partner, without the
            // filter it isn't called for the label.
            label->setProperty(kPartnerProperty, QVariant::fromValue<QObject*>(radio));
            label->installEventFilter(this);
            label->setCursor(Qt::PointingHandCursor);
            (*group)->addButton(radio, i);
            grid->addWidget(radio, i, 0);
            grid->addWidget(label, i, 1);
        }
        grid->setColumnStretch(1, 1);
        return box;
    };
    static const char* const kDuplicateTexts[3] = {"Rename duplicate file(s)", "Overwrite duplicate file(s)",
                                                   "Skip duplicate file(s)"};
    static const char* const kDeletedTexts[3] = {"Include deleted file(s)", "Recover only deleted file(s)",
                                                 "Exclude deleted file(s)"};
    auto* duplicateBox = radioGroup(1058, "Setting of duplicate file(s)", 1038, 1088, kDuplicateTexts, &duplicate_);
    auto* deletedBox = radioGroup(1059, "Setting for deleted file(s)", 1041, 1091, kDeletedTexts, &deleted_);

    auto* badGroup = Named(1060, new QGroupBox(QStringLiteral("Setting for bad sectors"), this));
    auto* badCaption = Named(1085, new QLabel(QStringLiteral("Number of retries on bad sector(s)"), badGroup));
    retries_ = numbers(1044, kRetriesItems);
    retries_->setParent(badGroup);
    auto* badRow = new QHBoxLayout(badGroup);
    badRow->addWidget(badCaption, 1);
    badRow->addWidget(retries_);

    // NTFS metafiles ($MFT, $LogFile, ...) stay out of Recover All unless this is ticked.
    systemFiles_ = new QCheckBox(QStringLiteral("Recover All includes NTFS &system files"), this);
    systemFiles_->setObjectName(QStringLiteral("systemFiles"));
    systemFiles_->setChecked(settings_.SystemFiles);
    streams_ = new QCheckBox(QStringLiteral("Write NTFS alternate data s&treams (name:stream)"), this);
    streams_->setObjectName(QStringLiteral("streams"));
    streams_->setChecked(settings_.Streams);
    // The code page FAT short names were written in (by the system that wrote the volume); it
    // takes effect at the next scan, as names are read once, when the volume is mounted.
    auto* namesGroup = new QGroupBox(QStringLiteral("FAT short names"), this);
    namesGroup->setObjectName(QStringLiteral("namesGroup"));
    auto* pageCaption = new QLabel(QStringLiteral("&Code page (next scan)"), namesGroup);
    codePage_ = new QComboBox(namesGroup);
    codePage_->setObjectName(QStringLiteral("codePage"));
    static const struct {
        int page;
        const char* text;
    } kPages[] = {{437, "437 United States"},  {737, "737 Greek"},
                  {775, "775 Baltic"},         {850, "850 Western Europe"},
                  {852, "852 Central Europe"}, {855, "855 Cyrillic"},
                  {857, "857 Turkish"},        {860, "860 Portuguese"},
                  {861, "861 Icelandic"},      {862, "862 Hebrew"},
                  {863, "863 French Canada"},  {865, "865 Nordic"},
                  {866, "866 Russian"},        {869, "869 Greek (modern)"},
                  {932, "932 Japanese"},       {936, "936 Chinese (simplified)"},
                  {949, "949 Korean"}};
    // The page number goes in as the item's data. Lookup and storing use that number, so the texts
    // and their order can change freely.
    for (const auto& p : kPages)
        codePage_->addItem(QString::fromLatin1(p.text), p.page);
    // findData() gives -1 for a page that has no item.
    int current = codePage_->findData(static_cast<int>(settings_.OemCodePage));
    if (current < 0) {
        // A page chosen elsewhere (the command line) stays choosable.
        codePage_->addItem(QString::number(settings_.OemCodePage), static_cast<int>(settings_.OemCodePage));
        // The table fills indexes 0 to 16, so a page added here, 1250 for example, sits at index
        // 17.
        current = codePage_->count() - 1;
    }
    codePage_->setCurrentIndex(current);
    pageCaption->setBuddy(codePage_);
    auto* pageRow = new QGridLayout(namesGroup);
    pageRow->addWidget(pageCaption, 0, 0);
    pageRow->addWidget(codePage_, 0, 1);
    if (zone_) {
        // FAT keeps the writer's local time without its zone; with a zone given, recovered
        // files get the right instant.
        auto* zoneCaption = new QLabel(QStringLiteral("FAT time &zone"), namesGroup);
        zoneEdit_ = new QLineEdit(namesGroup);
        zoneEdit_->setObjectName(QStringLiteral("fatZone"));
        zoneEdit_->setPlaceholderText(QStringLiteral("this computer's (e.g. +01:00)"));
        zoneEdit_->setToolTip(QStringLiteral("The zone the volume's writer kept FAT times in: +HH:MM, -HH:MM or UTC. "
                                             "Empty: this computer's zone."));
        if (zone_->Set) {
            // The sign is taken from m and the digits from its absolute value, so an offset under
            // one hour keeps its sign. -330 gives "-05:30" and -30 gives "-00:30"; dividing the
            // signed number would put a second minus into the text or lose it.
            const int m = zone_->OffsetMinutes;
            zoneEdit_->setText(QStringLiteral("%1%2:%3")
                                   .arg(m < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                                   .arg(std::abs(m) / 60, 2, 10, QLatin1Char('0'))
                                   .arg(std::abs(m) % 60, 2, 10, QLatin1Char('0')));
        }
        zoneCaption->setBuddy(zoneEdit_);
        pageRow->addWidget(zoneCaption, 1, 0);
        pageRow->addWidget(zoneEdit_, 1, 1);
    }
    pageRow->setColumnStretch(0, 1);

    auto* buttons = new QDialogButtonBox(this);
    auto* ok = Named(1, buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole));
    ok->setDefault(true);
    Named(2, buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole));
    connect(buttons, &QDialogButtonBox::accepted, this, &CRecoverySettingsDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CRecoverySettingsDlg::reject);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 14, 12, 12);
    layout->addWidget(readGroup);
    layout->addWidget(duplicateBox);
    layout->addWidget(deletedBox);
    layout->addWidget(badGroup);
    layout->addWidget(systemFiles_);
    layout->addWidget(streams_);
    layout->addWidget(namesGroup);
    layout->addStretch();
    layout->addWidget(buttons);

    // The groups are exclusive, so checking one radio clears the one checked before: with several
    // flags set in a group the last one wins. With no flag set the group starts with nothing
    // checked, and accept() then hands back three false flags.
    const RecoverySettingsChoice choice = ChoiceFromSettings(settings_);
    sectors_->setCurrentIndex(choice.SectorsIndex);
    retries_->setCurrentIndex(choice.RetriesIndex);
    for (int i = 0; i < 3; ++i) {
        duplicate_->button(i)->setChecked(choice.Duplicate[static_cast<size_t>(i)]);
        deleted_->button(i)->setChecked(choice.Deleted[static_cast<size_t>(i)]);
    }
    ApplyResourceSize(true);
}

bool CRecoverySettingsDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Left button releases count, other buttons do nothing. An object without the property yields
    // a null pointer, so the cast fails and the event just goes on to the base class. The event is
    // passed on after a click as well, so the label still gets it.
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        if (auto* radio = qobject_cast<QRadioButton*>(watched->property(kPartnerProperty).value<QObject*>()))
            radio->click();
    return ToolDialog::eventFilter(watched, event);
}

// Nothing is written until the zone text has passed its check: the choice and the parsed zone are
// local. A bad text therefore leaves the caller's settings and zone as they were and keeps the
// dialog open for another try.
void CRecoverySettingsDlg::accept()
{
    RecoverySettingsChoice choice;
    choice.SectorsIndex = sectors_->currentIndex();
    choice.RetriesIndex = retries_->currentIndex();
    for (int i = 0; i < 3; ++i) {
        choice.Duplicate[static_cast<size_t>(i)] = duplicate_->button(i)->isChecked();
        choice.Deleted[static_cast<size_t>(i)] = deleted_->button(i)->isChecked();
    }
    // Stays as constructed when the field is blank or holds just spaces, and is stored in that
    // state, which replaces a zone set earlier.
    FatZone zone;
    if (zoneEdit_ && !zoneEdit_->text().trimmed().isEmpty() &&
        !ParseFatZone(zoneEdit_->text().trimmed().toStdString(), zone)) {
        QMessageBox::warning(this, windowTitle(),
                             QStringLiteral("The time zone reads +HH:MM, -HH:MM, +HH or UTC (empty for this "
                                            "computer's)."));
        // Puts the cursor back into the field that has to be corrected.
        zoneEdit_->setFocus();
        return;
    }
    if (zone_)
        *zone_ = zone;
    ApplySettingsChoice(settings_, choice);
    settings_.SystemFiles = systemFiles_->isChecked();
    settings_.Streams = streams_->isChecked();
    // The data is the page number itself, not the list index. An item is current from the
    // constructor on, so there is a number to read.
    settings_.OemCodePage = static_cast<uint16_t>(codePage_->currentData().toInt());
    ToolDialog::accept();
}

} // namespace vesker::gui
