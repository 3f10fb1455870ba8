// The standard scan in the real window of an NTFS disk whose $MFT record 0 was wiped:
// the job's closing message says its copy in $MFTMirr was used, and the explorer lists the
// volume as from the sound disk. With VESKER_SCREENSHOT_DIR set, the message is saved there.
#include <QLabel>
#include <QTest>

#include <filesystem>
#include <fstream>

#include "gui/file_list_widget.h"
#include "gui/gui_harness.h"
#include "recovery/temp_folder.h"
#include "support/fixtures.h"

namespace vesker {
namespace {

namespace fs = std::filesystem;
using test::GuiWizard;

QString Q(const char* s)
{
    return QString::fromUtf8(s);
}

TEST(MftMirrorWindow, Record0WipedIsReadFromItsCopyAndTheMessageSaysSo)
{
    test::TempFolder work;
    const std::string image = work / "damaged.img";
    fs::copy_file(test::FixturePath("ntfs_std.img"), image);
    fs::permissions(image, fs::perms::owner_write, fs::perm_options::add);
    {
        // Record 0 of the volume at sector 2048 begins at sector 2080: both its sectors zeroed.
        std::fstream f(image, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(2080 * 512);
        const std::string zeros(1024, '\0');
        ASSERT_TRUE(f.write(zeros.data(), static_cast<std::streamsize>(zeros.size())));
    }
    GuiWizard w({image});
    w.ClickItem(TreeRole::Device, Q("Storage Device 1"));
    w.ClickButton(1003);
    w.ClickItem(TreeRole::Partition, Q("Partition 1 - NTFS"));

    QString message;
    test::OnNextModal([&message](QDialog* d) {
        if (auto* text = d->findChild<QLabel*>(Q("1068")))
            message = text->text();
        if (const QByteArray dir = qgetenv("VESKER_SCREENSHOT_DIR"); !dir.isEmpty())
            d->grab().save(QString::fromLocal8Bit(dir) + Q("/mft-mirror-message.png"));
        QTest::keyClick(d, Qt::Key_Return);
    });
    w.ClickButton(1003);
    gui::QtDialogSurface::WaitForJob(*w.dlg);

    EXPECT_TRUE(message.contains(Q("$MFT record 0 could not be read; its copy in $MFTMirr was used.")))
        << message.toStdString();
    EXPECT_FALSE(message.contains(Q("incomplete"))) << message.toStdString();
    EXPECT_EQ(w.session.WizardStep, 3);
    const QStringList folders = w.Texts(TreeRole::Folder);
    for (const char* name : {"Docs", "Sub", "Empty", "links"})
        EXPECT_TRUE(folders.contains(Q(name))) << name;
    gui::FileListWidget* list = w.window.List();
    QStringList root;
    for (int r = 0; r < list->RowCount(); ++r)
        root << QString::fromStdString(list->Text(r, 0));
    for (const char* name : {"big.bin", "frag.bin", "reuse.txt", "$MFT"})
        EXPECT_TRUE(root.contains(Q(name))) << name;
}

} // namespace
} // namespace vesker
