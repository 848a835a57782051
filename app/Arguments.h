// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace app {

// What the program's arguments ask for.
enum class Start { Window, Help, Version, WrongUse };

struct Arguments {
    Start start = Start::Window;
    // The first argument that is no option (also after "--"): a file to import or the folder
    // for saved lists; empty when there is none.
    std::string operand;
    // The unknown option, with WrongUse.
    std::string wrong;
};

// Reads the arguments after the program's name: "-h"/"--help" and "--version" (the first of
// them, wherever it stands before "--") answer without opening the window; an unknown option
// is refused. Qt's own options, with their values, are passed over.
Arguments readArguments(const std::vector<std::string>& args);

} // namespace app
