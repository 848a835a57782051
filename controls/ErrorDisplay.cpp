// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/ErrorDisplay.h"

#include "controls/ErrorText.h"
#include "core/Errors.h"
#include "core/Messages.h"

#include <QApplication>
#include <QMessageBox>

namespace errordisplay {

namespace {

Sink& sink()
{
    // Empty until setSink is called; setting an empty function brings the message box back.
    static Sink s;
    return s;
}

bool& paintErrorWaiting()
{
    static bool waiting = false;
    return waiting;
}

void showText(const QString& text)
{
    if (sink()) {
        sink()(text);
        return;
    }
    // A modal box: exec() returns only once the box is closed.
    QMessageBox box(QMessageBox::Critical, QString::fromUtf8(msg::kAppTitle), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

bool isAbort(const std::exception& error)
{
    return dynamic_cast<const core::Abort*>(&error) != nullptr;
}

} // namespace

void show(const std::exception& error)
{
    if (isAbort(error))
        return;
    showText(errorText(QString::fromUtf8(error.what())));
}

void showAfterPaint(const std::exception& error)
{
    // Without an application object there is no event loop to post to, so the error is dropped.
    if (isAbort(error) || paintErrorWaiting() || !QCoreApplication::instance())
        return;
    // Set before posting, so that errors raised before the queued call runs are dropped. It is
    // cleared only after the box has been closed.
    paintErrorWaiting() = true;
    const QString text = errorText(QString::fromUtf8(error.what()));
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [text] {
            showText(text);
            paintErrorWaiting() = false;
        },
        Qt::QueuedConnection);
}

void setSink(Sink s)
{
    sink() = std::move(s);
}

} // namespace errordisplay
