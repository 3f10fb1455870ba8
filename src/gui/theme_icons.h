// Icons come from the desktop's icon theme, with the style's own pictures where the theme has
// none. Without a desktop session (a bare X server, the offscreen platform) Qt knows no theme;
// then the freedesktop folders are searched with a common theme.
#pragma once
#include <QIcon>
#include <QString>
#include <QStyle>

namespace vesker::gui {

void EnsureIconTheme();
QIcon ThemeIcon(const char* name, QStyle::StandardPixmap fallback);

// The five pictures of every wizard tree, by image number (hard disk, open folder, closed
// folder, hard disk, computer).
QIcon TreeImage(int index);
// The picture of a message kind: 1 information, 2 error, 3 question; null for any other.
QIcon MessageIcon(int kind);
QIcon ApplicationIcon();

// Replaces every image source "icon:NAME" in rich text by the theme icon as inline PNG data.
QString ResolveIconSources(const QString& richText);

} // namespace vesker::gui
