// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/PictureButton.h"

#include <QApplication>
#include <QCursor>
#include <QTest>

// Any of the window's pictures will do.
static const char* const kPicture = ":/pictures/importeer.svg";

// The button on a screen at twice the scale: its picture is drawn at two device pixels per
// pixel, not a 64-pixel picture stretched.
class TestPictureButtonScaled : public QObject {
    Q_OBJECT

    // How many 2 by 2 squares of device pixels, on the even grid, are not of one colour. A
    // picture stretched from 64 pixels to 128 has none.
    static int mixedSquares(const QImage& image)
    {
        int mixed = 0;
        for (int y = 0; y + 1 < image.height(); y += 2) {
            for (int x = 0; x + 1 < image.width(); x += 2) {
                const QRgb first = image.pixel(x, y);
                if (image.pixel(x + 1, y) != first || image.pixel(x, y + 1) != first ||
                    image.pixel(x + 1, y + 1) != first)
                    ++mixed;
            }
        }
        return mixed;
    }

private slots:
    void pictureAtTheDevicePixelRatio()
    {
        // No caption: the picture is all that is drawn on the face.
        PictureButton button;
        button.setPicture(QString::fromLatin1(kPicture));
        button.move(200, 200);
        QCursor::setPos(20, 20); // the pointer elsewhere: the face stays flat
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        QCOMPARE(button.devicePixelRatioF(), 2.0);

        const QImage shot = button.grab().toImage();
        QCOMPARE(shot.devicePixelRatio(), 2.0);
        QCOMPARE(shot.size(), QSize(226, 196));
        const int mixed = mixedSquares(shot);
        QVERIFY2(mixed > 100, qPrintable(QString::number(mixed)));

        // The picture keeps its 64-pixel size: nothing is drawn outside its square.
        const int left = (113 - PictureButton::kPictureSize) / 2 * 2;
        const QRgb face = shot.pixel(0, 0);
        for (int y = 0; y < shot.height(); ++y) {
            QCOMPARE(shot.pixel(left - 1, y), face);
            QCOMPARE(shot.pixel(left + 2 * PictureButton::kPictureSize, y), face);
        }
    }
};

int main(int argc, char** argv)
{
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    TestPictureButtonScaled test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_picturebutton_scaled.moc"
