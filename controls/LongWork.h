// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Progress.h"

#include <QString>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

class QObject;
class QWidget;

// Runs a long piece of work on a worker thread while the calling (window) thread waits in an
// event loop of its own, so every window keeps painting. The user's input waits meanwhile;
// when the work takes longer than a moment, a modal progress dialog appears with the work's
// progress and, when the work may be stopped, an "Annuleer" button.
//
// The work is a function taking a core::Progress&: it reports how far it is and, when it can
// be stopped, polls cancelled() (or calls checkCancelled()) and ends with core::Abort. It
// must not touch widgets. Whatever it returns is returned by run(); whatever it throws is
// thrown again by run() on the calling thread, after the worker has ended. When the user
// asked to stop, run() throws core::Abort even if the work got to its end: the caller
// then keeps its state exactly as it was.
//
// While any work runs, the program is busy (isBusy()): the window refuses what would change
// the table or the list, and work that has to wait for the end is passed to whenIdle().
//
// Call it from the window thread only.
class LongWork {
public:
    struct Options {
        QString title;            // the progress dialog's caption
        QString label;            // what is being done, as the dialog says it
        bool cancellable = false; // offers "Annuleer" (also Esc and the close box)
        int showAfterMs = 500;    // the dialog appears only when the work takes longer
    };

    template <typename Work> static auto run(QWidget* parent, const Options& options, Work&& work)
    {
        using Result = std::invoke_result_t<Work&, core::Progress&>;
        if constexpr (std::is_void_v<Result>) {
            runOnWorker(parent, options, [&](core::Progress& progress) { work(progress); });
        } else {
            std::optional<Result> result;
            runOnWorker(parent, options,
                        [&](core::Progress& progress) { result.emplace(work(progress)); });
            return std::move(*result);
        }
    }

    // True from the first moment of a run() until its very end, nested runs included.
    static bool isBusy();
    // Runs `act` once no work runs any more: at once when none runs now, otherwise queued to
    // `context` after the outermost run() has ended. Nothing runs when `context` has gone.
    static void whenIdle(QObject* context, std::function<void()> act);

    // For tests: runs on the worker before each piece of work, e.g. to hold it until the
    // progress dialog was seen. Empty: nothing runs.
    using WorkHook = std::function<void(core::Progress&)>;
    static void setWorkHook(WorkHook hook);

    // The objectNames of the progress dialog and its controls.
    static constexpr const char* kDialogName = "LongWorkDialog";
    static constexpr const char* kCancelName = "btnLongWorkCancel";
    static constexpr const char* kBarName = "barLongWork";
    static constexpr const char* kLabelName = "lblLongWork";

private:
    static void runOnWorker(QWidget* parent, const Options& options,
                            const std::function<void(core::Progress&)>& work);
};
