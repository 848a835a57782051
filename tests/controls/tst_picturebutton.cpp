// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/PictureButton.h"
#include "controls/SystemColors.h"

#include <QCursor>
#include <QEnterEvent>
#include <QSignalSpy>
#include <QTest>

// Any of the window's pictures will do.
static const char* const kPicture = ":/pictures/importeer.svg";

class TestPictureButton : public QObject {
    Q_OBJECT

    // A point of the face that neither the picture nor the caption covers.
    static QColor facePixel(PictureButton& button)
    {
        return button.grab().toImage().pixelColor(6, 50);
    }

private slots:
    void faceFollowsPointerAndPress()
    {
        QWidget panel;
        panel.setAutoFillBackground(true);
        QPalette pal = panel.palette();
        pal.setColor(QPalette::Window, syscolors::btnFace());
        panel.setPalette(pal);
        PictureButton button(&panel);
        button.setText(QStringLiteral("&Importeer"));
        button.setPicture(QString::fromLatin1(kPicture));
        panel.setGeometry(200, 200, 300, 200);
        QCursor::setPos(20, 20); // the pointer starts elsewhere
        // Moving the pointer away before showing means no real enter event can make the face hot
        // before the idle check.
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));

        QCOMPARE(facePixel(button), syscolors::btnFace()); // flat while idle

        // The hover state comes from this event alone rather than the pointer; the three points
        // are the local, scene and global positions.
        QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
        QApplication::sendEvent(&button, &enter);
        QCOMPARE(facePixel(button), PictureButton::colorHot());

        // Pressed state is set without a mouse press, while the button still counts as hovered, so
        // the down colour must win over the hot one.
        button.setDown(true);
        QCOMPARE(facePixel(button), PictureButton::colorDown());

        // Releasing before the leave event shows that the face returns to flat only once both
        // states are cleared.
        button.setDown(false);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&button, &leave);
        QCOMPARE(facePixel(button), syscolors::btnFace());
    }

    void hotPictureIsLiftedWithShadow()
    {
        PictureButton button;
        button.setPicture(QString::fromLatin1(kPicture));
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        const QImage idle = button.grab().toImage();
        QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
        QApplication::sendEvent(&button, &enter);
        const QImage hot = button.grab().toImage();

        // Somewhere the lifted picture shows what the idle one had one pixel further on, and
        // a grey shadow pixel appears where the idle picture had none.
        bool lifted = false;
        bool shadow = false;
        // Starting at 2 keeps the diagonal neighbour at x - 1, y - 1 inside the image.
        for (int y = 2; y < 70; ++y) {
            for (int x = 2; x < 110; ++x) {
                if (idle.pixelColor(x, y) != syscolors::btnFace() &&
                    hot.pixelColor(x - 1, y - 1) == idle.pixelColor(x, y))
                    lifted = true;
                // Only this exact grey counts as shadow, so an anti-aliased picture edge cannot
                // pass for it.
                if (hot.pixelColor(x, y) == QColor(128, 128, 128))
                    shadow = true;
            }
        }
        QVERIFY(lifted);
        QVERIFY(shadow);
    }

    void mnemonicClicksWithoutFocus()
    {
        QWidget window;
        PictureButton button(&window);
        button.setText(QStringLiteral("&Bewaar"));
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QSignalSpy clicked(&button, &QAbstractButton::clicked);
        // Alt+B matches the B marked by the ampersand in the caption, and it is sent to the
        // window, not to the button.
        QTest::keyClick(&window, Qt::Key_B, Qt::AltModifier);
        // The check polls because the shortcut's click may be emitted after the key event has
        // returned.
        QTRY_COMPARE(clicked.count(), 1);
        // A mnemonic click must leave keyboard focus where it was.
        QVERIFY(!button.hasFocus());
    }
};

// QTEST_MAIN creates the application object and runs each private slot as a test.
QTEST_MAIN(TestPictureButton)
#include "tst_picturebutton.moc"
