// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The converter's whole command run in the test's own process.

#include "cli/Converter.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace clitest {

struct Outcome {
    int status = -1;
    QByteArray out;
    QString err;
};

// Runs the command with `args` (after the program's name). Standard input holds `input`,
// through a pipe; `terminal` says standard output is a terminal; `path` is the way the rows
// take.
inline Outcome run(const QStringList& args, cli::Path path = cli::Path::Automatic,
                   const QByteArray& input = {}, bool terminal = false)
{
    std::vector<std::string> argv;
    for (const QString& arg : args)
        argv.push_back(arg.toStdString());
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        qFatal("no pipe");
    // Small inputs fit in the pipe, so the writer needs no thread of its own.
    if (::write(pipeEnds[1], input.constData(), static_cast<size_t>(input.size())) != input.size())
        qFatal("the input does not fit in the pipe");
    ::close(pipeEnds[1]);
    std::ostringstream out;
    std::ostringstream err;
    Outcome outcome;
    outcome.status = cli::main(argv, {pipeEnds[0], out, err, terminal}, path);
    ::close(pipeEnds[0]);
    outcome.out = QByteArray::fromStdString(out.str());
    outcome.err = QString::fromStdString(err.str());
    return outcome;
}

} // namespace clitest
