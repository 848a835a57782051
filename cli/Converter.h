// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/Options.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace cli {

enum ExitStatus { kSuccess = 0, kFailure = 1, kWrongUse = 2 };

// Where the command reads and writes.
struct Streams {
    int in;             // standard input: read for the input file "-"
    std::ostream& out;  // standard output: the list, unless -o names a file
    std::ostream& err;  // messages, in Dutch
    bool outIsTerminal; // standard output is a terminal: a hint says the bytes belong in a file
};

// Runs the command with parsed options: reads the CSV file as the window program's import
// does, and writes the list(s) the window program's transfer would give. Messages go to
// io.err; returns the exit status. Nothing is ever written half: a list file is either
// written whole or left as it was. Listing every row to standard output streams: the rows
// are cut and written as they are read.
enum class Path {
    Automatic, // streams where it can
    Table,     // always builds the whole table first
    Stream,    // streams; for tests that compare the two paths
};
int run(const Options& options, const Streams& io, Path path = Path::Automatic);

// The whole command: parses the arguments after the program's name and runs it.
int main(const std::vector<std::string>& args, const Streams& io, Path path = Path::Automatic);

} // namespace cli
