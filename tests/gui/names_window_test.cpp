// Names beyond ASCII in the real window: the explorer of an NTFS volume written by ntfs-3g shows
// Cyrillic and CJK names as the volume holds them, in the folder tree and the list.
// With VESKER_SCREENSHOT_DIR set, the window is also saved there as PNG files to be looked at.
#include <QDir>
#include <QPixmap>

#include "gui/gui_harness.h"
#include "support/fixtures.h"

namespace vesker {
namespace {

using test::GuiWizard;

void Shot(GuiWizard& w, const char* name)
{
    const QByteArray dir = qgetenv("VESKER_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(QString::fromLocal8Bit(dir));
    QTest::qWait(50);
    w.window.grab().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + QLatin1String(name) + ".png");
}

TEST(NamesWindow, CyrillicAndCjkNamesAsTheVolumeHoldsThem)
{
    test::ImageGuard guard(test::FixturePath("ntfs_names.img"));
    GuiWizard w({guard.path()});
    w.ToExplorer(QStringLiteral("Partition 1 - NTFS"));
    w.ClickItem(TreeRole::Folder, QStringLiteral("Root"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Row(QStringLiteral("日本語.txt")) >= 0; }, 30000));
    for (const QString& name : {QStringLiteral("Документы"), QStringLiteral("日本語.txt")})
        EXPECT_GE(w.Row(name), 0) << name.toStdString();
    EXPECT_TRUE(w.Texts(TreeRole::Folder).contains(QStringLiteral("Документы")));
    Shot(w, "names-root");

    w.ClickItem(TreeRole::Folder, QStringLiteral("Документы"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Row(QStringLiteral("Отчёт номер 01 за год.txt")) >= 0; }, 30000));
    EXPECT_GE(w.Row(QStringLiteral("общая ♫ песня.bin")), 0);
    Shot(w, "names-cyrillic-folder");

    w.ClickItem(TreeRole::Folder, QStringLiteral("写真"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Row(QStringLiteral("休暇の写真_01_ファイル.jpg")) >= 0; }, 30000));
    Shot(w, "names-cjk-folder");
}

} // namespace
} // namespace vesker
