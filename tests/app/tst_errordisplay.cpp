// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Application.h"
#include "controls/ErrorDisplay.h"
#include "controls/ErrorText.h"
#include "controls/HandlerSlot.h"
#include "core/Errors.h"
#include "tests/WindowControls.h"
#include "ui/TfMain.h"

#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// What the application logged: notify() logs every exception that reaches it.
QStringList gLogged;
QtMessageHandler gPreviousHandler = nullptr;

void collect(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtCriticalMsg)
        gLogged << message;
    gPreviousHandler(type, context, message);
}

// A widget that raises `painted` from inside its paint, as the grid raises drawCell.
class PaintingWidget : public QWidget {
    Q_OBJECT

public:
    bool painting = false;

signals:
    void painted();

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        painting = true;
        emit painted();
        painting = false;
    }
};

// A handler that fails every time, like a cell write that cannot be done.
struct FailingHandler {
    int calls = 0;
    void run()
    {
        ++calls;
        throw core::Error("CellTable: texts of 4 GiB or more");
    }
};

} // namespace

class TestErrorDisplay : public QObject {
    Q_OBJECT

private:
    QStringList shown;

private slots:
    void init()
    {
        shown.clear();
        gLogged.clear();
        gPreviousHandler = qInstallMessageHandler(collect);
    }

    void cleanup()
    {
        qInstallMessageHandler(gPreviousHandler);
        errordisplay::setSink({});
    }

    void fullStop_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "Stream write error"
                                << "Stream write error.";
        QTest::newRow("digit") << "Fout 42"
                               << "Fout 42.";
        QTest::newRow("question mark") << "Waarom?"
                                       << "Waarom?.";
        QTest::newRow("colon") << "Bestand:"
                               << "Bestand:.";
        QTest::newRow("full stop") << "Klaar."
                                   << "Klaar.";
        QTest::newRow("exclamation mark") << "Let op!"
                                          << "Let op!";
        QTest::newRow("closing parenthesis") << "(leeg)"
                                             << "(leeg)";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("accented letter") << QString::fromUtf8("één") << QString::fromUtf8("één.");
    }

    void fullStop()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(errorText(message), shown);
    }

    // Qt's own dialogs and buttons speak Dutch, whatever the machine's locale.
    void qtSpeaksDutch()
    {
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"),
                 QStringLiteral("Annuleren"));
    }

    // An exception that ends a handler reaches the error display through the event dispatch,
    // and the program goes on taking events.
    void handlerErrorIsShownAndLoopGoesOn()
    {
        errordisplay::setSink([&](const QString& text) { shown << text; });
        QPushButton button(QStringLiteral("knop"));
        int clicks = 0;
        connect(&button, &QPushButton::clicked, [&] {
            ++clicks;
            if (clicks == 1)
                throw core::Error("Cannot create file /tmp/x/groep6.zbr");
            if (clicks == 2)
                throw core::Abort();
        });
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));

        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(shown, QStringList{QStringLiteral("Cannot create file /tmp/x/groep6.zbr.")});
        // A slot without a handler boundary: only the last net caught it, and logged it.
        QCOMPARE(gLogged.size(), 1);
        QVERIFY(gLogged[0].contains(QStringLiteral("Cannot create file /tmp/x/groep6.zbr")));

        QTest::mouseClick(&button, Qt::LeftButton); // the silent kind shows nothing
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicks, 3);
        QCOMPARE(shown.size(), 1);
        errordisplay::setSink({});
    }

    // A window handler that fails ends at the failure and shows its error through the error
    // display, with the full stop, before control returns to Qt: notify() never sees it.
    void handlerErrorStopsAtTheHandler()
    {
        errordisplay::setSink([&](const QString& text) { shown << text; });
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("weg/groep6.zbr"));
        SaveFileDialog::setAnswer([&](const SaveFileDialog&) { return std::optional(path); });
        TfMain window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const std::string list = form::Memo(&window)->text();

        QTest::mouseClick(form::tbBewaar(&window), Qt::LeftButton);
        SaveFileDialog::setAnswer({});
        QCOMPARE(shown, QStringList{"Cannot create file " + path + "."});
        QCOMPARE(gLogged, QStringList());
        QCOMPARE(form::Memo(&window)->text(), list); // the steps after the failure did not run

        // The event loop goes on: the next click runs the handler again.
        SaveFileDialog::setAnswer([&](const SaveFileDialog&) { return std::optional(path); });
        QTest::mouseClick(form::tbBewaar(&window), Qt::LeftButton);
        SaveFileDialog::setAnswer({});
        QCOMPARE(shown.size(), 2);
        QCOMPARE(gLogged, QStringList());
    }

    // A handler called while painting shows its error once the paint is over, not from
    // inside it; failures of further paints while that message waits give no second one.
    void paintTimeErrorIsShownAfterThePaint()
    {
        PaintingWidget widget;
        FailingHandler handler;
        connect(&widget, &PaintingWidget::painted, &widget,
                handlerSlot(&handler, &FailingHandler::run, ShowError::AfterPaint));
        QList<bool> shownWhilePainting;
        errordisplay::setSink([&](const QString& text) {
            shown << text;
            shownWhilePainting << widget.painting;
        });
        widget.resize(100, 50);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        QTRY_COMPARE(shown.size(), 1);

        shown.clear();
        shownWhilePainting.clear();
        const int before = handler.calls;
        widget.repaint();
        widget.repaint();
        QCOMPARE(handler.calls, before + 2);
        QCOMPARE(shown, QStringList()); // nothing from inside the paints
        QTRY_COMPARE(shown, QStringList{QStringLiteral("CellTable: texts of 4 GiB or more.")});
        QCOMPARE(shownWhilePainting, QList<bool>{false});

        // Once shown, the next failing paint gives the message again.
        widget.repaint();
        QTRY_COMPARE(shown.size(), 2);
        QCOMPARE(gLogged, QStringList());
    }

    // The message box itself: caption "pluvana", the error icon and one OK button.
    void messageBox()
    {
        QString caption;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        int buttons = 0;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            caption = box->windowTitle();
            text = box->text();
            icon = box->icon();
            buttons = static_cast<int>(box->buttons().size());
            box->button(QMessageBox::Ok)->click();
        });
        errordisplay::show(core::Error("File is empty"));
        QCOMPARE(caption, QStringLiteral("pluvana"));
        QCOMPARE(text, QStringLiteral("File is empty."));
        QCOMPARE(icon, QMessageBox::Critical);
        QCOMPARE(buttons, 1);
    }
};

int main(int argc, char** argv)
{
    Application app(argc, argv);
    TestErrorDisplay test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_errordisplay.moc"
