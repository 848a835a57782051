// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Converter.h"
#include "cli/Input.h"

#include <iostream>

int main(int argc, char** argv)
{
    std::ios::sync_with_stdio(false);
    std::vector<std::string> args(argv + 1, argv + argc);
    const bool terminal = cli::prepareStandardStreams();
    return cli::main(args, {0, std::cout, std::cerr, terminal});
}
