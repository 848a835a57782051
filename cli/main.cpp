// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Converter.h"

#include <iostream>
#include <unistd.h>

int main(int argc, char** argv)
{
    std::ios::sync_with_stdio(false);
    std::vector<std::string> args(argv + 1, argv + argc);
    return cli::main(args, {STDIN_FILENO, std::cout, std::cerr, ::isatty(STDOUT_FILENO) == 1});
}
