// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/Fonts.h"

#include <QFontDatabase>
#include <QStringList>

namespace fonts {

namespace {

QString tahomaFamily()
{
    // Worked out once, on the first call. An installed Tahoma is used if there is one; otherwise
    // both Wine files are registered and the first family they give is used; failing that, DejaVu
    // Sans.
    static const QString family = [] {
        if (QFontDatabase::families().contains(QStringLiteral("Tahoma")))
            return QStringLiteral("Tahoma");
        const QStringList files = {QStringLiteral("/usr/share/wine/fonts/tahoma.ttf"),
                                   QStringLiteral("/usr/share/wine/fonts/tahomabd.ttf")};
        QString loaded;
        for (const QString& file : files) {
            const int id = QFontDatabase::addApplicationFont(file);
            // A missing or unreadable file gives a negative id and is skipped.
            if (id >= 0 && loaded.isEmpty() &&
                !QFontDatabase::applicationFontFamilies(id).isEmpty())
                loaded = QFontDatabase::applicationFontFamilies(id).first();
        }
        return loaded.isEmpty() ? QStringLiteral("DejaVu Sans") : loaded;
    }();
    return family;
}

} // namespace

QFont arial(int pixelHeight)
{
    QFont font(QStringLiteral("Arial"));
    // The sans-serif hint guides font matching where no Arial is installed.
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelHeight);
    return font;
}

QFont gridFont(bool bold)
{
    // The same family serves both weights; bold is set on the font itself.
    QFont font(tahomaFamily());
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    font.setBold(bold);
    return font;
}

} // namespace fonts
