# SPDX-License-Identifier: GPL-3.0-or-later
# For the packaging checks: fail() reports a fault and counts it, so that a check goes on and
# reports every fault before it ends.
set(failures 0)
macro(fail what)
    message(SEND_ERROR "${what}")
    math(EXPR failures "${failures} + 1")
endmacro()
