// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Arguments.h"

#include <cstring>

namespace app {

namespace {

// Qt's own options, which QApplication takes from the arguments; those in the first list take
// a value. Each may start with one dash or two.
bool isQtOption(const char* arg, bool& takesValue)
{
    // Each name is matched against the argument with its leading dashes and any "=value" cut off;
    // a match in this list means the option carries a value, either after "=" or as the next
    // argument.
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
    // The caller only passes arguments of at least two characters that start with '-', so skipping
    // one or two leaves the option's name.
    const char* name = arg + (std::strncmp(arg, "--", 2) == 0 ? 2 : 1);
    const std::string bare(name, std::strcspn(name, "="));
    for (const char* option : withValue) {
        if (bare == option) {
            // For "-platform=xcb" the name is "platform=xcb" and bare is "platform", so name[8] is
            // '=' and no argument is skipped; for "--platform xcb" name[8] is the terminating
            // zero, so the next argument is taken as the value.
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

} // namespace

// Reads left to right and returns at the first help, version or unknown option, so nothing after
// it is looked at.
Arguments readArguments(const std::vector<std::string>& args)
{
    Arguments result;
    bool optionsEnded = false;
    bool operandSeen = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        bool takesValue = false;
        // A lone "-" is shorter than two characters and so counts as an operand, as does anything
        // after "--".
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            // Only the first operand counts, as it always has.
            if (!operandSeen)
                result.operand = arg;
            operandSeen = true;
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "-h" || arg == "--help") {
            result.start = Start::Help;
            return result;
        } else if (arg == "--version") {
            result.start = Start::Version;
            return result;
        } else if (isQtOption(arg.c_str(), takesValue)) {
            // When a value-taking option is the last argument, i passes the end and the loop
            // simply stops.
            if (takesValue)
                ++i;
        } else {
            // The first unknown option ends the reading; operands before it stay in result.
            result.start = Start::WrongUse;
            result.wrong = arg;
            return result;
        }
    }
    return result;
}

} // namespace app
