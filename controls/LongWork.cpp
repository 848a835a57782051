// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/LongWork.h"
#include "core/Messages.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <atomic>
#include <exception>
#include <memory>
#include <stop_token>
#include <thread>
#include <utility>
#include <vector>

namespace {

// What the worker and the waiting thread share: how far the work is, and how it ended.
class Shared {
public:
    void report(uint64_t done, uint64_t total)
    {
        total_.store(total, std::memory_order_relaxed);
        done_.store(done, std::memory_order_relaxed);
    }
    // Per mille done; -1 when the total is unknown.
    int perMille() const
    {
        const uint64_t total = total_.load(std::memory_order_relaxed);
        const uint64_t done = done_.load(std::memory_order_relaxed);
        if (total == 0)
            return -1;
        return static_cast<int>(std::min<uint64_t>(done, total) * 1000.0 /
                                static_cast<double>(total));
    }

    std::atomic<bool> finished{false};
    std::exception_ptr error;

private:
    std::atomic<uint64_t> done_{0};
    std::atomic<uint64_t> total_{0};
};

// The work's view: its progress goes to the waiting thread, a stop comes from its thread's
// stop token.
class WorkerProgress final : public core::Progress {
public:
    WorkerProgress(Shared& shared, std::stop_token stop) : shared_(shared), stop_(std::move(stop))
    {
    }
    void report(uint64_t done, uint64_t total) override { shared_.report(done, total); }
    bool cancelled() const override { return stop_.stop_requested(); }

private:
    Shared& shared_;
    std::stop_token stop_;
};

// The modal progress dialog. It never closes itself: it goes when the work has ended.
class ProgressDialog final : public QDialog {
public:
    ProgressDialog(QWidget* parent, const LongWork::Options& options, const Shared& shared,
                   std::stop_source stop)
        : QDialog(parent), shared_(shared), stop_(std::move(stop)),
          cancellable_(options.cancellable)
    {
        setObjectName(QString::fromLatin1(LongWork::kDialogName));
        setWindowTitle(options.title);
        setWindowModality(Qt::ApplicationModal);
        // Without a way to stop, there is no close box either.
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       (cancellable_ ? Qt::WindowCloseButtonHint : Qt::WindowType(0)));
        label_ = new QLabel(options.label, this);
        label_->setObjectName(QString::fromLatin1(LongWork::kLabelName));
        bar_ = new QProgressBar(this);
        bar_->setObjectName(QString::fromLatin1(LongWork::kBarName));
        bar_->setMinimumWidth(320);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(label_);
        layout->addWidget(bar_);
        if (cancellable_) {
            cancel_ = new QPushButton(QString::fromUtf8(msg::kCancel), this);
            cancel_->setObjectName(QString::fromLatin1(LongWork::kCancelName));
            connect(cancel_, &QPushButton::clicked, this, &ProgressDialog::reject);
            auto* buttons = new QHBoxLayout;
            buttons->addStretch();
            buttons->addWidget(cancel_);
            layout->addLayout(buttons);
        }
        layout->setSizeConstraint(QLayout::SetFixedSize);
        showProgress();
    }

    void showProgress()
    {
        const int perMille = shared_.perMille();
        if (perMille < 0) {
            bar_->setRange(0, 0); // moving, as long as the total is unknown
        } else {
            bar_->setRange(0, 1000);
            bar_->setValue(perMille);
        }
    }

    // "Annuleer", Esc and the close box.
    void reject() override
    {
        if (!cancellable_ || stop_.stop_requested())
            return;
        stop_.request_stop();
        cancel_->setEnabled(false);
        label_->setText(QString::fromUtf8(msg::kStopping));
    }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        event->ignore();
        reject();
    }

private:
    const Shared& shared_;
    std::stop_source stop_;
    bool cancellable_;
    QLabel* label_;
    QProgressBar* bar_;
    QPushButton* cancel_ = nullptr;
};

LongWork::WorkHook& workHook()
{
    static LongWork::WorkHook hook;
    return hook;
}

// The runs under way, nested ones included, and what waits for their end.
int& runsUnderWay()
{
    static int runs = 0;
    return runs;
}

std::vector<std::pair<QPointer<QObject>, std::function<void()>>>& waitingForIdle()
{
    static std::vector<std::pair<QPointer<QObject>, std::function<void()>>> waiting;
    return waiting;
}

} // namespace

void LongWork::setWorkHook(WorkHook hook)
{
    workHook() = std::move(hook);
}

bool LongWork::isBusy()
{
    return runsUnderWay() > 0;
}

void LongWork::whenIdle(QObject* context, std::function<void()> act)
{
    if (!isBusy()) {
        act();
        return;
    }
    waitingForIdle().emplace_back(context, std::move(act));
}

void LongWork::runOnWorker(QWidget* parent, const Options& options,
                           const std::function<void(core::Progress&)>& work)
{
    // Busy from this moment on; at the end of the outermost run, what waited is queued.
    struct Busy {
        Busy() { ++runsUnderWay(); }
        ~Busy()
        {
            if (--runsUnderWay() > 0)
                return;
            for (auto& [context, act] : std::exchange(waitingForIdle(), {}))
                if (context)
                    QMetaObject::invokeMethod(context, std::move(act), Qt::QueuedConnection);
        }
    } busy;

    Shared shared;
    QEventLoop loop;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool waitCursor = true;
    struct Cursor {
        bool& on;
        ~Cursor()
        {
            if (on)
                QApplication::restoreOverrideCursor();
        }
    } cursor{waitCursor};

    QTimer tick;
    std::unique_ptr<ProgressDialog> dialog;
    const WorkHook hook = workHook();
    // Declared last, so that whatever happens here the worker is asked to stop and has ended
    // before anything it uses goes.
    std::jthread worker([&](std::stop_token stop) {
        WorkerProgress progress(shared, std::move(stop));
        try {
            if (hook)
                hook(progress);
            work(progress);
        } catch (...) {
            shared.error = std::current_exception();
        }
        shared.finished.store(true, std::memory_order_release);
        // The dialog goes at once, even when an event loop nested in this one runs: a modal
        // dialog opened meanwhile is never left below a dialog that waits for it.
        QMetaObject::invokeMethod(
            &loop,
            [&] {
                if (dialog)
                    dialog->hide();
                loop.quit();
            },
            Qt::QueuedConnection);
    });

    // Shown from the timer itself, so that it also appears while an event loop nested in
    // this one runs.
    QTimer showTimer;
    showTimer.setSingleShot(true);
    QObject::connect(&showTimer, &QTimer::timeout, &loop, [&] {
        if (dialog || shared.finished.load(std::memory_order_acquire))
            return;
        // Above a modal dialog that is open now, so that it is never hidden below it.
        QWidget* owner = QApplication::activeModalWidget();
        if (!owner)
            owner = parent ? parent : QApplication::activeWindow();
        dialog = std::make_unique<ProgressDialog>(owner, options, shared, worker.get_stop_source());
        QApplication::restoreOverrideCursor();
        waitCursor = false;
        dialog->show();
        QObject::connect(&tick, &QTimer::timeout, dialog.get(), &ProgressDialog::showProgress);
        tick.start(100);
        loop.quit(); // waits on with the user's input, now that the dialog is modal
    });
    showTimer.start(std::max(options.showAfterMs, 0));

    while (!shared.finished.load(std::memory_order_acquire)) {
        // Until the dialog is up, the user's input waits; once it is up, it is modal.
        loop.exec(dialog ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    }
    worker.join();
    dialog.reset();

    if (worker.get_stop_token().stop_requested())
        throw core::Abort();
    if (shared.error)
        std::rethrow_exception(shared.error);
}
