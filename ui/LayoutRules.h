// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The arithmetic that places the controls following the splitter and the window's width.
// Plain integers in pixels; halving is C++ division on int, which truncates toward zero
// (-5 / 2 == -2), so a negative gap is halved toward zero, never rounded down.
namespace layoutrules {

// The button above the splitter: its middle pixel column is the splitter's leftmost one.
constexpr int naarmemoLeft(int splitterLeft, int naarmemoWidth)
{
    return splitterLeft - naarmemoWidth / 2;
}

// The label above the grid, centred in the gap between the import button and the button
// above the splitter. The stop button's width stands in for the import button's: both are
// the same.
constexpr int csvLeft(int naarmemoLeft, int stopWidth, int importeerWidth, int csvWidth)
{
    const int a = naarmemoLeft - stopWidth;
    return importeerWidth + a / 2 - csvWidth / 2;
}

// The label above the list, centred in the gap between the button above the splitter and
// the save button.
constexpr int zbrLeft(int naarmemoLeft, int naarmemoWidth, int bewaarLeft, int zbrWidth)
{
    const int b = naarmemoLeft + naarmemoWidth;
    return (bewaarLeft - b) / 2 + b - zbrWidth / 2;
}

// The instructions panel spans the bottom panel but for the stop button's width.
constexpr int toelichtingWidth(int onderWidth, int stopWidth)
{
    return onderWidth - stopWidth;
}

} // namespace layoutrules
