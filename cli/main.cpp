// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Converter.h"
#include "cli/Input.h"

#include <iostream>

#if defined(_WIN32)
#include "core/WideName.h"

#include <shellapi.h>

namespace {

// The arguments as Windows has them, in UTF-16, turned into UTF-8: main()'s own are in the
// ANSI code page, which cannot hold every name ("élèves.csv" on a Greek system, any name
// with a character outside the code page).
std::vector<std::string> arguments()
{
    std::vector<std::string> args;
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!wide)
        return args;
    for (int i = 1; i < count; ++i)
        args.push_back(core::narrowName(wide[i]));
    ::LocalFree(wide);
    return args;
}

} // namespace
#endif

int main([[maybe_unused]] int argc, [[maybe_unused]] char** argv)
{
    std::ios::sync_with_stdio(false);
#if defined(_WIN32)
    const std::vector<std::string> args = arguments();
    // The messages are UTF-8; a console shows them as such only when told so.
    ::SetConsoleOutputCP(CP_UTF8);
#else
    std::vector<std::string> args(argv + 1, argv + argc);
#endif
    const bool terminal = cli::prepareStandardStreams();
    return cli::main(args, {0, std::cout, std::cerr, terminal});
}
