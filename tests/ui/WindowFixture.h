// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The main window for one test function: a test's init() opens it, its cleanup() closes it.
// Controls are found by their objectName, as the form names them.
#include "tests/WindowControls.h"

#include <QTest>
#include <memory>

class WindowFixture {
public:
    WindowFixture() = default;
    WindowFixture(const WindowFixture&) = delete;
    WindowFixture& operator=(const WindowFixture&) = delete;
    ~WindowFixture() { close(); }

    // Creates the window (it is also fMain, as the program has it). Shown: false when the
    // window did not get on screen.
    [[nodiscard]] bool open(bool shown = true)
    {
        close();
        window_ = std::make_unique<TfMain>();
        fMain = window_.get();
        if (!shown)
            return true;
        window_->show();
        return QTest::qWaitForWindowExposed(window_.get());
    }

    void close()
    {
        if (fMain == window_.get())
            fMain = nullptr;
        window_.reset();
    }

    TfMain* window() const { return window_.get(); }

    // The control of that objectName; the test fails hard when the form has none.
    template <typename T> T* control(const char* name) const
    {
        return form::control<T>(window_.get(), name);
    }

    StringGrid* grid() const { return form::Grid(window_.get()); }

private:
    std::unique_ptr<TfMain> window_;
};
