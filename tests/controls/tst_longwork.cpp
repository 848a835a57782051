// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/LongWork.h"
#include "tests/LongWorkHelpers.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <memory>
#include <new>
#include <thread>

namespace {

// Counts its paints.
class PaintCounter : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

using longwork::HeldWork;
using longwork::progressDialog;

// Blocks a worker until the test lets it go; gives up after a minute so that a failing test
// cannot hang the run.
class Gate {
public:
    void open() { open_ = true; }
    bool wait(const core::Progress* progress = nullptr) const
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!open_ && !(progress && progress->cancelled()) &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        return open_;
    }

private:
    std::atomic<bool> open_{false};
};

// Runs `act` once the waiting thread's own event loop is running.
template <typename Act> void whileWaiting(QObject* context, Act act)
{
    QTimer::singleShot(0, context, act);
}

} // namespace

class TestLongWork : public QObject {
    Q_OBJECT

private slots:
    // The work runs on another thread and its result comes back; quick work shows no dialog.
    void resultFromAnotherThread()
    {
        const std::thread::id caller = std::this_thread::get_id();
        bool dialogSeen = false;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] { dialogSeen |= progressDialog() != nullptr; });
        watch.start(1);
        LongWork::Options options{QStringLiteral("Test"), QStringLiteral("Bezig"), true, 60000};
        const auto [sum, worker] = LongWork::run(nullptr, options, [](core::Progress& progress) {
            long long s = 0;
            for (int i = 1; i <= 1000; ++i) {
                s += i;
                progress.report(static_cast<uint64_t>(i), 1000);
            }
            return std::pair(s, std::this_thread::get_id());
        });
        QCOMPARE(sum, 500500LL);
        QVERIFY(worker != caller);
        QVERIFY(!dialogSeen);
        QVERIFY(!QApplication::overrideCursor());

        int runs = 0;
        LongWork::run(nullptr, options, [&](core::Progress&) { ++runs; });
        QCOMPARE(runs, 1);
    }

    // Whatever the work throws is thrown again on the caller's thread, as the same type.
    void exceptionsComeBack_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("caught");
        QTest::newRow("error with its message") << 0 << QByteArray("Error: Kapot");
        QTest::newRow("out of memory") << 1 << QByteArray("bad_alloc");
        QTest::newRow("abort") << 2 << QByteArray("Abort");
        QTest::newRow("anything else") << 3 << QByteArray("int 7");
    }

    void exceptionsComeBack()
    {
        QFETCH(int, kind);
        QFETCH(QByteArray, caught);
        QByteArray what = "nothing";
        try {
            LongWork::run(nullptr, {}, [kind](core::Progress&) -> int {
                if (kind == 0)
                    throw core::Error("Kapot");
                if (kind == 1)
                    throw std::bad_alloc();
                if (kind == 2)
                    throw core::Abort();
                throw 7;
            });
        } catch (const core::Error& e) {
            what = QByteArray("Error: ") + e.what();
        } catch (const std::bad_alloc&) {
            what = "bad_alloc";
        } catch (const core::Abort&) {
            what = "Abort";
        } catch (int i) {
            what = "int " + QByteArray::number(i);
        }
        QCOMPARE(what, caught);
        QVERIFY(!progressDialog());
    }

    // Long work: the window keeps painting, and after the delay the modal dialog shows the
    // work's progress. Work that cannot be stopped offers no way to stop it.
    void dialogWithProgress()
    {
        PaintCounter window;
        window.resize(200, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        Gate gate;
        bool checked = false;
        whileWaiting(this, [&] {
            struct Release {
                Gate& gate;
                ~Release() { gate.open(); }
            } release{gate};
            const int before = window.paints;
            window.update();
            QTRY_VERIFY(window.paints > before);
            QTRY_VERIFY(progressDialog());
            QDialog* dialog = progressDialog();
            QVERIFY(dialog->isModal());
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Lezen"));
            QCOMPARE(dialog->findChild<QLabel*>(LongWork::kLabelName)->text(),
                     QStringLiteral("Het bestand wordt gelezen"));
            auto* bar = dialog->findChild<QProgressBar*>(LongWork::kBarName);
            QTRY_COMPARE(bar->value(), 250);
            QCOMPARE(bar->maximum(), 1000);
            QVERIFY(!dialog->findChild<QPushButton*>(LongWork::kCancelName));
            QTest::keyClick(dialog, Qt::Key_Escape);
            dialog->close();
            QVERIFY(dialog->isVisible());
            checked = true;
        });
        const int result = LongWork::run(
            &window, {QStringLiteral("Lezen"), QStringLiteral("Het bestand wordt gelezen"), false},
            [&](core::Progress& progress) {
                progress.report(1, 4);
                gate.wait();
                return 42;
            });
        QVERIFY(checked);
        QCOMPARE(result, 42);
        QVERIFY(!progressDialog());
    }

    // "Annuleer", Esc and the close box stop the work; the caller gets core::Abort even when
    // the work ran to its end after the request.
    void cancel_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("Annuleer") << 0;
        QTest::newRow("Esc") << 1;
        QTest::newRow("close box") << 2;
    }

    void cancel()
    {
        QFETCH(int, how);
        std::atomic<bool> sawCancel{false};
        QString stopping;
        whileWaiting(this, [&] {
            QTRY_VERIFY(progressDialog());
            QDialog* dialog = progressDialog();
            auto* button = dialog->findChild<QPushButton*>(LongWork::kCancelName);
            QVERIFY(button);
            QCOMPARE(button->text(), QStringLiteral("Annuleer"));
            if (how == 0)
                QTest::mouseClick(button, Qt::LeftButton);
            else if (how == 1)
                QTest::keyClick(dialog, Qt::Key_Escape);
            else
                dialog->close();
            stopping = dialog->findChild<QLabel*>(LongWork::kLabelName)->text();
            QVERIFY(!button->isEnabled());
        });
        bool aborted = false;
        try {
            LongWork::run(nullptr, {QStringLiteral("Test"), QStringLiteral("Bezig"), true, 0},
                          [&](core::Progress& progress) {
                              Gate never;
                              never.wait(&progress);
                              sawCancel = progress.cancelled();
                              return 1; // ends normally all the same
                          });
        } catch (const core::Abort&) {
            aborted = true;
        }
        QVERIFY(aborted);
        QVERIFY(sawCancel);
        QCOMPARE(stopping, QStringLiteral("Bezig met stoppen…"));
        QVERIFY(!progressDialog());
    }

    // One step of a larger piece of work reports within its own span of the whole.
    void progressSteps()
    {
        struct Record : core::Progress {
            uint64_t done = 0, total = 0;
            bool stop = false;
            void report(uint64_t d, uint64_t t) override { done = d, total = t; }
            bool cancelled() const override { return stop; }
        } whole;
        core::ProgressStep second(whole, 600, 1000, 1000);
        second.report(50, 100);
        QCOMPARE(whole.done, uint64_t(800));
        QCOMPARE(whole.total, uint64_t(1000));
        second.report(100, 100);
        QCOMPARE(whole.done, uint64_t(1000));
        QVERIFY(!second.cancelled());
        whole.stop = true;
        QVERIFY_THROWS_EXCEPTION(core::Abort, second.checkCancelled());
    }

    // Busy from the first moment of a run to its end; what waits for the end runs once, after
    // the outermost run, and not when its context has gone.
    void busyAndWhenIdle()
    {
        QVERIFY(!LongWork::isBusy());
        int now = 0;
        LongWork::whenIdle(this, [&] { ++now; });
        QCOMPARE(now, 1);
        HeldWork held;
        bool busyWhileRunning = false;
        int after = 0;
        int gone = 0;
        auto context = std::make_unique<QObject>();
        whileWaiting(this, [&] {
            const auto release = qScopeGuard([&held] { held.release(); });
            busyWhileRunning = LongWork::isBusy();
            LongWork::whenIdle(this, [&] { ++after; });
            LongWork::whenIdle(context.get(), [&] { ++gone; });
            context.reset();
        });
        LongWork::run(nullptr, {QStringLiteral("Test"), QStringLiteral("Bezig")},
                      [](core::Progress&) {});
        QVERIFY(busyWhileRunning);
        QVERIFY(!LongWork::isBusy());
        QCOMPARE(after, 0); // queued, not run inside the run
        QTRY_COMPARE(after, 1);
        QCoreApplication::processEvents();
        QCOMPARE(after, 1);
        QCOMPARE(gone, 0);
    }

    // A modal dialog that opens while the work runs (in an event loop nested in the run's
    // wait) never deadlocks with the progress dialog: the progress dialog comes above it, and
    // goes as soon as the work has ended, while that dialog is still open.
    void modalDialogOpenedDuringWork()
    {
        HeldWork held;
        QDialog other;
        other.setWindowTitle(QStringLiteral("Ander venster"));
        bool progressAbove = false;
        bool goneWhileOpen = false;
        whileWaiting(this, [&] {
            QTimer::singleShot(0, &other, [&] {
                const auto close = qScopeGuard([&] { other.reject(); });
                QDialog* progress = nullptr;
                QTRY_VERIFY((progress = progressDialog()));
                progressAbove = progress->parentWidget() == &other;
                held.release();
                QTRY_VERIFY(!progressDialog());
                goneWhileOpen = other.isVisible();
            });
            other.exec();
        });
        const int result =
            LongWork::run(nullptr, {QStringLiteral("Test"), QStringLiteral("Bezig"), true, 0},
                          [](core::Progress&) { return 7; });
        QCOMPARE(result, 7);
        QVERIFY(progressAbove);
        QVERIFY(goneWhileOpen);
        QVERIFY(!progressDialog());
        QVERIFY(!LongWork::isBusy());
    }
};

QTEST_MAIN(TestLongWork)
#include "tst_longwork.moc"
