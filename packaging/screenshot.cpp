// SPDX-License-Identifier: GPL-3.0-or-later
// Renders the main window as it appears at start-up into a PNG, without a display:
//   pluvana-screenshot <picture.png>
// The build uses it for the screenshot that the package ships, so the picture always shows
// the window of the program it comes with.

#include "app/Application.h"
#include "ui/TfMain.h"

#include <QCoreApplication>
#include <QImage>
#include <QPixmap>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <picture.png>\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    fMain = new TfMain;
    fMain->show();
    // Deliver what showing the window posted (the first layout) before taking the picture.
    QCoreApplication::processEvents();
    const QImage picture = fMain->grab().toImage().convertToFormat(QImage::Format_RGB32);
    delete fMain;
    fMain = nullptr;
    if (picture.isNull() || !picture.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
