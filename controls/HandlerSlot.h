// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "controls/ErrorDisplay.h"

#include <exception>
#include <utility>

// When an error that ends a handler is shown.
enum class ShowError {
    Now,        // at once, as the handler ends
    AfterPaint, // once the paint that raised it is over (handlers called while painting)
};

// The slot for a handler: calls it and shows an error that ends it through the error display,
// so no exception travels back into Qt's event dispatch (or through a paint).
// The slot takes exactly the handler's parameters; Qt drops the signal's surplus arguments.
// It returns whether the handler ran to its end, for callers that skip their own remaining
// steps after a failed handler.
template <typename Receiver, typename... Args>
auto handlerSlot(Receiver* receiver, void (Receiver::*handler)(Args...),
                 ShowError when = ShowError::Now)
{
    return [receiver, handler, when](Args... args) -> bool {
        try {
            (receiver->*handler)(std::forward<Args>(args)...);
            return true;
        } catch (const std::exception& error) {
            if (when == ShowError::AfterPaint)
                errordisplay::showAfterPaint(error);
            else
                errordisplay::show(error);
        }
        return false;
    };
}
