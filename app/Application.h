// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Messages.h"

#include <QApplication>

// The application object: its title and Dutch for Qt's own dialogs. Errors that end a
// handler are shown by the error display (controls/ErrorDisplay.h) at the handler's boundary
// (controls/HandlerSlot.h); notify() is only the last net for an exception that escaped
// elsewhere, and shows it through the same display.
class Application : public QApplication {
    Q_OBJECT

public:
    Application(int& argc, char** argv);

    static constexpr const char* kTitle = msg::kAppTitle;

    bool notify(QObject* receiver, QEvent* event) override;

private:
    void loadTranslations();
};
