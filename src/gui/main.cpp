// The desktop wizard. Image files named on the command line are listed as drives after the
// machine's own disks.
#include <QApplication>
#include <QMessageBox>
#include <QThread>

#include "app/out_of_memory.h"
#include "app/recovery_app.h"
#include "app/wizard_dialog.h"
#include "gui/qt_surface.h"
#include "gui/theme_icons.h"
#include "gui/wizard_window.h"

namespace {

// Only the GUI thread may open a window; a worker that runs out of memory ends with stderr.
void ShowOutOfMemory(const char* text)
{
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
        QMessageBox::critical(nullptr, QStringLiteral("Ostrand Vesker for FAT and NTFS"), QString::fromLatin1(text));
}

} // namespace

int main(int argc, char** argv)
{
    vesker::InstallOutOfMemoryHandler(ShowOutOfMemory);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ostrand Vesker for FAT and NTFS"));
    QApplication::setApplicationVersion(QStringLiteral(VESKER_VERSION));
    vesker::gui::EnsureIconTheme();

    // QApplication has taken its own options out of argv.
    std::vector<std::string> images(argv + 1, argv + argc);

    vesker::gui::QtWizardWindow window;
    window.RestoreLayout();
    window.RememberLayout(true);
    vesker::gui::QtDialogSurface surface(window);
    vesker::WizardApp recovery(images);
    int rc = 0;
    recovery.Run(surface, [&](vesker::Wizard& dlg) {
        window.Attach(&dlg);
        window.show();
        rc = QApplication::exec();
        dlg.RequestStop();
        vesker::gui::QtDialogSurface::WaitForJob(dlg);
        window.Attach(nullptr);
    });
    return rc;
}
