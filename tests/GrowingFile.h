// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A file another program is still writing: from `startSize` bytes of student lines it grows by
// one name at a time, written in two pieces as a program writing in blocks does, and is cut
// back to its start whenever it passes `wrapSize`, until the object goes. Every read of it
// that overlaps a write sees it change.
#include "tests/TestBytes.h"

#include <QFile>
#include <QString>

#include <atomic>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

class GrowingFile {
public:
    GrowingFile(const QString& path, qsizetype startSize, off_t wrapSize)
    {
        QByteArray start = "Groep;Naam\r\n";
        while (start.size() < startSize)
            start += "4;Piet Pietersen\r\n";
        put(path, start);
        file_ = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND);
        if (file_ < 0)
            return;
        writer_ = std::thread([this, from = static_cast<off_t>(start.size()), wrapSize] {
            off_t size = from;
            while (!stop_) {
                size += ::write(file_, "4;Piet Pie", 10);
                size += ::write(file_, "tersen\r\n", 8);
                if (size > wrapSize) {
                    size = from;
                    [[maybe_unused]] const int cut = ::ftruncate(file_, size);
                }
            }
        });
    }
    ~GrowingFile()
    {
        stop_ = true;
        if (writer_.joinable())
            writer_.join();
        if (file_ >= 0)
            ::close(file_);
    }
    GrowingFile(const GrowingFile&) = delete;
    GrowingFile& operator=(const GrowingFile&) = delete;

    // Whether the writer is writing.
    bool writing() const { return file_ >= 0; }

private:
    int file_ = -1;
    std::atomic<bool> stop_{false};
    std::thread writer_;
};
