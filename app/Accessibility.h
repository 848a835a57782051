// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Makes the source grid and the import preview known to assistive technology as tables, the
// fixed-width ruler as a slider with its splits, and plain combo boxes named by their labels.
// Called once at start-up; further calls do nothing.
void installAccessibility();
