// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/ErrorDisplay.h"
#include "core/Messages.h"

#include <QApplication>
#include <exception>

// The application object: its title and Dutch for Qt's own dialogs. Errors that end a
// handler are shown by the error display (app/ErrorDisplay.h) at the handler's boundary
// (app/HandlerSlot.h); notify() is only the last net for an exception that escaped elsewhere.
class Application : public QApplication {
    Q_OBJECT

public:
    Application(int& argc, char** argv);

    static constexpr const char* kTitle = msg::kAppTitle;

    bool notify(QObject* receiver, QEvent* event) override;

    // Shows the message box for an exception; an abort is dropped without a message.
    void showException(const std::exception& error);

    // Replaces the message box, for tests: receives the text that would be shown.
    using ErrorSink = errordisplay::Sink;
    static void setErrorSink(ErrorSink sink);

private:
    void loadTranslations();
};
