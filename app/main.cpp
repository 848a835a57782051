// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Application.h"
#include "app/Arguments.h"
#include "controls/ErrorDisplay.h"
#include "controls/HandlerSlot.h"
#include "core/Messages.h"
#include "ui/TfMain.h"

#include <QFileInfo>
#include <QMetaObject>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace {

// Writes the usage or the version; a failed write is an error, as a full disk is.
int answer(const std::string& text)
{
    if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fputs(msg::kAppCannotWriteOutput, stderr);
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const app::Arguments arguments =
        app::readArguments(std::vector<std::string>(argv + 1, argv + argc));
    const std::string& operand = arguments.operand;
    switch (arguments.start) {
    case app::Start::Help:
        return answer(msg::kAppUsage);
    case app::Start::Version:
        return answer(msg::versionText(msg::kAppTitle, PLUVANA_VERSION));
    case app::Start::WrongUse:
        std::fputs((msg::appUnknownOption(arguments.wrong) + msg::kAppUsage).c_str(), stderr);
        return 2;
    case app::Start::Window:
        break;
    }
    Application app(argc, argv);
    try {
        fMain = new TfMain;
        fMain->show();
        // A file given at the start (one that exists and is no folder, or a name ending in
        // .csv, .xlsx or .ods) is imported as a dropped one is, with the settings dialog, once
        // the window is up; the import tells a workbook by its content and says so when the
        // file cannot be read. Any other name is where "Bewaar" opens.
        const QString path = QString::fromLocal8Bit(operand.c_str());
        const QFileInfo info(path);
        const QString suffix = info.suffix().toLower();
        const bool file = info.exists()
                              ? !info.isDir()
                              : suffix == QLatin1String("csv") || suffix == QLatin1String("xlsx") ||
                                    suffix == QLatin1String("ods");
        if (!operand.empty() && file) {
            QMetaObject::invokeMethod(
                fMain, [path] { handlerSlot(fMain, &TfMain::FormDropFile)(path); },
                Qt::QueuedConnection);
        }
        app.exec();
    } catch (const std::exception& error) {
        errordisplay::show(error);
    } catch (...) {
        // Whatever else escaped still ends the program normally.
    }
    delete fMain;
    fMain = nullptr;
    // The program always ends with exit code 0.
    return 0;
}
