// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <exception>
#include <functional>

// The error display: the message box that shows an error which ended a handler, the one way
// an error reaches the screen (the dialogs and the application's last net use it too).
// Caption "pluvana", the error icon, one OK button, and the message with the full-stop rule of
// errorText(); an abort is dropped without a message. The event loop goes on afterwards.
namespace errordisplay {

// Shows the error now.
void show(const std::exception& error);

// Shows the error once control is back in the event loop: for errors raised while a widget
// paints, where a modal box would run a new event loop inside the paint. While one such error
// waits to be shown or is on screen, others raised while painting are dropped, so a cell that fails
// on every paint gives one message, not one per paint.
void showAfterPaint(const std::exception& error);

// Replaces the message box, for tests: receives the text that would be shown.
using Sink = std::function<void(const QString& text)>;
void setSink(Sink sink);

} // namespace errordisplay
