// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the tests of long work share: finding the progress dialog, and holding the work on
// its worker through LongWork's work hook until the test lets it go.
#include "controls/LongWork.h"
#include "core/Progress.h"

#include <QApplication>
#include <QDialog>
#include <atomic>
#include <chrono>
#include <thread>

namespace longwork {

// The progress dialog on screen, or null.
inline QDialog* progressDialog()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(LongWork::kDialogName) && w->isVisible())
            return qobject_cast<QDialog*>(w);
    return nullptr;
}

// Holds every piece of long work on its worker until the test lets it go or the user stops
// it; gives up after a minute so that a failing test cannot hang the run.
class HeldWork {
public:
    HeldWork()
    {
        LongWork::setWorkHook([this](core::Progress& progress) {
            held_ = true;
            const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
            while (!released_ && !progress.cancelled() && std::chrono::steady_clock::now() < until)
                std::this_thread::yield();
            sawStop_ = progress.cancelled();
        });
    }
    ~HeldWork()
    {
        release();
        LongWork::setWorkHook({});
    }
    HeldWork(const HeldWork&) = delete;
    HeldWork& operator=(const HeldWork&) = delete;

    void release() { released_ = true; }
    // The work reached the hook and waits there (or waited there).
    bool held() const { return held_; }
    // The hold ended because the user stopped the work.
    bool sawStop() const { return sawStop_; }

private:
    std::atomic<bool> held_{false};
    std::atomic<bool> released_{false};
    std::atomic<bool> sawStop_{false};
};

} // namespace longwork
