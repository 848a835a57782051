// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Application.h"
#include "controls/ErrorDisplay.h"
#include "core/Messages.h"
#include "ui/TfMain.h"

#include <QFileInfo>
#include <QMetaObject>

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

namespace {

// Qt's own options, which QApplication takes from the arguments; those in the first list take
// a value. Each may start with one dash or two.
bool isQtOption(const char* arg, bool& takesValue)
{
    static const char* const withValue[] = {"platform",      "platformpluginpath",
                                            "platformtheme", "plugin",
                                            "qmljsdebugger", "qwindowgeometry",
                                            "qwindowicon",   "qwindowtitle",
                                            "session",       "display",
                                            "geometry",      "title",
                                            "name",          "style",
                                            "stylesheet",    "fontengine",
                                            "visual"};
    static const char* const flags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};
    const char* name = arg + (std::strncmp(arg, "--", 2) == 0 ? 2 : 1);
    const std::string bare(name, std::strcspn(name, "="));
    for (const char* option : withValue) {
        if (bare == option) {
            takesValue = name[bare.size()] != '=';
            return true;
        }
    }
    for (const char* option : flags) {
        if (bare == option) {
            takesValue = false;
            return true;
        }
    }
    return false;
}

// Writes the usage or the version; a failed write is an error, as a full disk is.
int answer(const std::string& text)
{
    if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fputs(msg::kAppCannotWriteOutput, stderr);
        return 1;
    }
    return 0;
}

// What the arguments ask for: "-h"/"--help" and "--version" (the first of them, wherever it
// stands before "--") answer without opening the window; an unknown option is refused with
// the usage. Otherwise `operand` is the one
// argument that is no option: a file to import or the folder for saved lists.
enum class Start { Window, Help, Version, WrongUse };

Start readArguments(int argc, char** argv, std::string& operand, std::string& wrong)
{
    bool optionsEnded = false;
    bool operandSeen = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        bool takesValue = false;
        if (optionsEnded || arg[0] != '-' || arg[1] == '\0') {
            // Only the first operand counts, as it always has.
            if (!operandSeen)
                operand = arg;
            operandSeen = true;
        } else if (std::strcmp(arg, "--") == 0) {
            optionsEnded = true;
        } else if (std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0) {
            return Start::Help;
        } else if (std::strcmp(arg, "--version") == 0) {
            return Start::Version;
        } else if (isQtOption(arg, takesValue)) {
            if (takesValue)
                ++i;
        } else {
            wrong = arg;
            return Start::WrongUse;
        }
    }
    return Start::Window;
}

} // namespace

int main(int argc, char** argv)
{
    std::string operand;
    std::string wrong;
    switch (readArguments(argc, argv, operand, wrong)) {
    case Start::Help:
        return answer(msg::kAppUsage);
    case Start::Version:
        return answer(msg::versionText(msg::kAppTitle, PLUVANA_VERSION));
    case Start::WrongUse:
        std::fputs((msg::appUnknownOption(wrong) + msg::kAppUsage).c_str(), stderr);
        return 2;
    case Start::Window:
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
                fMain, [path] { fMain->FormDropFile(path); }, Qt::QueuedConnection);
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
