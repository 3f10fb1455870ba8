/*
 * Finds the program's pictures by name and turns them into icons. EnsureIconTheme() sets the
 * search paths and the theme that later ThemeIcon() calls look in, so it belongs before the first
 * of them. The tree, message and rich text functions all go through ThemeIcon(), which falls back
 * to the widget style; the application icon comes from built-in resources instead.
 */
#include "gui/theme_icons.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QRegularExpression>
#include <QStandardPaths>

// The resources of a static library are linked in only when something asks for them.
static void InitIconResources()
{
    // Qt doesn't allow this macro inside a namespace, which is why the function stands outside
    // vesker::gui.
    Q_INIT_RESOURCE(vesker);
}

namespace vesker::gui {

void EnsureIconTheme()
{
    QStringList paths = QIcon::themeSearchPaths();
    const QStringList dataDirs = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    for (const QString& dir : dataDirs) {
        const QString icons = QDir(dir).filePath(QStringLiteral("icons"));
        if (!paths.contains(icons) && QFileInfo(icons).isDir())
            paths << icons;
    }
    if (!paths.contains(QStringLiteral("/usr/share/icons")))
        paths << QStringLiteral("/usr/share/icons");
    QIcon::setThemeSearchPaths(paths);
    const QString name = QIcon::themeName();
    // A desktop's own theme is kept and gets Adwaita as its fallback, unless a fallback is already
    // set. With no theme, or just hicolor, Adwaita becomes the theme itself.
    if (name.isEmpty() || name == QLatin1String("hicolor"))
        QIcon::setThemeName(QStringLiteral("Adwaita"));
    else if (QIcon::fallbackThemeName().isEmpty())
        QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
}

QIcon ThemeIcon(const char* name, QStyle::StandardPixmap fallback)
{
    QIcon icon = QIcon::fromTheme(QString::fromLatin1(name));
    // The style belongs to the application object; before that exists the icon stays null.
    if (icon.isNull() && qApp)
        icon = qApp->style()->standardIcon(fallback);
    return icon;
}

QIcon TreeImage(int index)
{
    switch (index) {
    case 0:
    case 3: return ThemeIcon("drive-harddisk", QStyle::SP_DriveHDIcon);
    case 1: return ThemeIcon("folder-open", QStyle::SP_DirOpenIcon);
    case 2: return ThemeIcon("folder", QStyle::SP_DirClosedIcon);
    case 4: return ThemeIcon("computer", QStyle::SP_ComputerIcon);
    default: return {};
    }
}

QIcon MessageIcon(int kind)
{
    switch (kind) {
    case 1: return ThemeIcon("dialog-information", QStyle::SP_MessageBoxInformation);
    case 2: return ThemeIcon("dialog-error", QStyle::SP_MessageBoxCritical);
    case 3: return ThemeIcon("dialog-question", QStyle::SP_MessageBoxQuestion);
    default: return {};
    }
}

QIcon ApplicationIcon()
{
    // The program's own icon, built into the binary in the sizes the desktop installs.
    static const QIcon icon = [] {
        // The resources must be registered before the paths below can be found. The lambda runs
        // once, at the first call.
        InitIconResources();
        QIcon i;
        for (int size : {16, 24, 32, 48, 64, 128, 256})
            i.addFile(QStringLiteral(":/icons/vesker-%1.png").arg(size), QSize(size, size));
        return i;
    }();
    return icon;
}

QString ResolveIconSources(const QString& richText)
{
    static const QRegularExpression source(QStringLiteral("src=\"icon:([A-Za-z0-9_.-]+)\""));
    QString out;
    // last marks the end of the text already copied. In <img src="icon:go-next"> the match covers
    // 5 to 23: the first 5 characters are copied, the data source is written in place of the
    // match, and copying goes on at 23 with the closing bracket.
    qsizetype last = 0;
    auto it = source.globalMatch(richText);
    while (it.hasNext()) {
        const auto m = it.next();
        out += richText.mid(last, m.capturedStart() - last);
        const QIcon icon = ThemeIcon(m.captured(1).toLatin1().constData(), QStyle::SP_MessageBoxQuestion);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        icon.pixmap(64, 64).save(&buffer, "PNG");
        // The match took in the closing quote, so it is written again here.
        out += QStringLiteral("src=\"data:image/png;base64,") + QString::fromLatin1(png.toBase64()) + QLatin1Char('"');
        last = m.capturedEnd();
    }
    out += richText.mid(last);
    return out;
}

} // namespace vesker::gui
