// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/ErrorText.h"

QString errorText(const QString& message)
{
    // Example: "Fout" becomes "Fout.", while "Fout!" and "Fout)" stay as they are, since their
    // last codes are below the stop's.
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + QLatin1Char('.');
    return message;
}
