// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/LongWork.h"
#include "core/Messages.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <atomic>
#include <exception>
#include <memory>
#include <thread>

namespace {

// What the worker and the waiting thread share.
class Shared final : public core::Progress {
public:
    void report(uint64_t done, uint64_t total) override
    {
        total_.store(total, std::memory_order_relaxed);
        done_.store(done, std::memory_order_relaxed);
    }
    bool cancelled() const override { return cancel_.load(std::memory_order_relaxed); }

    void requestCancel() { cancel_.store(true, std::memory_order_relaxed); }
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
    std::atomic<bool> cancel_{false};
};

// The modal progress dialog. It never closes itself: it goes when the work has ended.
class ProgressDialog final : public QDialog {
public:
    ProgressDialog(QWidget* parent, const LongWork::Options& options, Shared& shared)
        : QDialog(parent), shared_(shared), cancellable_(options.cancellable)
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
        if (!cancellable_ || shared_.cancelled())
            return;
        shared_.requestCancel();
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
    Shared& shared_;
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

} // namespace

void LongWork::setWorkHook(WorkHook hook)
{
    workHook() = std::move(hook);
}

void LongWork::runOnWorker(QWidget* parent, const Options& options,
                           const std::function<void(core::Progress&)>& work)
{
    Shared shared;
    QEventLoop loop;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool waitCursor = true;

    const WorkHook hook = workHook();
    std::thread worker([&] {
        try {
            if (hook)
                hook(shared);
            work(shared);
        } catch (...) {
            shared.error = std::current_exception();
        }
        shared.finished.store(true, std::memory_order_release);
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });

    // Whatever happens here, the worker has ended before its state goes.
    struct Join {
        std::thread& worker;
        Shared& shared;
        ~Join()
        {
            if (worker.joinable()) {
                shared.requestCancel();
                worker.join();
            }
        }
    } join{worker, shared};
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
    // Shown from the timer itself, so that it also appears while an event loop nested in
    // this one runs.
    QTimer showTimer;
    showTimer.setSingleShot(true);
    QObject::connect(&showTimer, &QTimer::timeout, &loop, [&] {
        if (dialog || shared.finished.load(std::memory_order_acquire))
            return;
        QWidget* owner = parent ? parent : QApplication::activeModalWidget();
        if (!owner)
            owner = QApplication::activeWindow();
        dialog = std::make_unique<ProgressDialog>(owner, options, shared);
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

    if (shared.cancelled())
        throw core::Abort();
    if (shared.error)
        std::rethrow_exception(shared.error);
}
