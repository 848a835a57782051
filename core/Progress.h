// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Errors.h"

#include <cstdint>

namespace core {

// What a long piece of work sees of whoever waits for it: where to say how far it is, and
// whether it should stop. Plain C++, so the text rules can take one without knowing the
// window. Both calls are cheap and may be made from any thread, but not for every byte:
// once per line or per block is plenty.
class Progress {
public:
    virtual ~Progress() = default;

    // `done` of `total` units are done (total 0: unknown).
    virtual void report(uint64_t done, uint64_t total) = 0;
    // True once the user asked to stop.
    virtual bool cancelled() const = 0;

    // Ends the work with core::Abort when the user asked to stop.
    void checkCancelled() const
    {
        if (cancelled())
            throw Abort();
    }
};

// Reports nowhere and never asks to stop.
class NoProgress final : public Progress {
public:
    void report(uint64_t, uint64_t) override {}
    bool cancelled() const override { return false; }
};

// One step of a larger piece of work: this step's done/total become the span [from, to) of
// the whole's `total` units. Asks to stop when the whole does.
class ProgressStep final : public Progress {
public:
    ProgressStep(Progress& whole, uint64_t from, uint64_t to, uint64_t total)
        : whole_(whole), from_(from), to_(to), total_(total)
    {
    }
    void report(uint64_t done, uint64_t total) override
    {
        const uint64_t span = to_ - from_;
        const double part = total ? static_cast<double>(done) / static_cast<double>(total) : 0;
        whole_.report(from_ + static_cast<uint64_t>(part * static_cast<double>(span)), total_);
    }
    bool cancelled() const override { return whole_.cancelled(); }

private:
    Progress& whole_;
    uint64_t from_;
    uint64_t to_;
    uint64_t total_;
};

} // namespace core
