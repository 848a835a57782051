// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Internal diagnostics: the texts of exceptions that stand for a limit of the program or an
// abort, for developers and logs rather than for the teacher. An abort is never shown; a
// limit's text reaches the error display only unchanged, when nothing above turned it into a
// message of core/Messages.h (the window's import, for one, reports a table too large for
// memory as "Het bestand <naam> is te groot om te importeren"). Plain C++, no Qt.

namespace msg {

// The cell table's limits.
inline constexpr const char* kCellTextTooLong = "CellTable: text of 2 GiB or more";
inline constexpr const char* kCellTextsTooLarge = "CellTable: texts of 4 GiB or more";
inline constexpr const char* kTooManyColumns = "CellTable: too many columns";
inline constexpr const char* kTooManyRows = "CellTable: too many rows";
inline constexpr const char* kTooManyCells = "CellTable: too many cells";

// The table would take more memory than its builder may take.
inline constexpr const char* kTableTooLargeForMemory = "table too large for memory";

// The message of an abort; the error display never shows it.
inline constexpr const char* kAborted = "Operation aborted";

} // namespace msg
