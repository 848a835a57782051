// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// A program run for a benchmark: started directly (fork and exec, never through a shell, whose
// own start-up would flatter a ratio), its standard output to /dev/null.
struct RunResult {
    bool ok = false; // exited with 0
    double seconds = 0;
    long peakKiB = 0; // the child's peak resident memory
};

inline RunResult runProgram(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const auto end = std::chrono::steady_clock::now();
    return {WIFEXITED(status) && WEXITSTATUS(status) == 0,
            std::chrono::duration<double>(end - start).count(), usage.ru_maxrss};
}
