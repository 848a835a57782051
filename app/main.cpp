// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Application.h"
#include "controls/ErrorDisplay.h"
#include "core/Messages.h"
#include "ui/TfMain.h"

#include <cstdio>
#include <cstring>
#include <exception>

namespace {

// "--version" and "--help" as the first argument answer on standard output without opening
// the window; any other first argument is the folder for saved lists.
bool answeredFirstArgument(int argc, char** argv)
{
    if (argc < 2)
        return false;
    if (std::strcmp(argv[1], "--version") == 0)
        std::fputs(msg::versionLine(PLUVANA_VERSION).c_str(), stdout);
    else if (std::strcmp(argv[1], "--help") == 0)
        std::fputs(msg::kAppUsage, stdout);
    else
        return false;
    std::fflush(stdout);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (answeredFirstArgument(argc, argv))
        return 0;
    Application app(argc, argv);
    try {
        fMain = new TfMain;
        fMain->show();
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
