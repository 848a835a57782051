# SPDX-License-Identifier: GPL-3.0-or-later
# Debian's hardening flags (those dpkg-buildflags gives with hardening=+all) for optimised
# builds: release builds and the Debian package. Debug builds and sanitizer builds, which have
# checks of their own, keep the plain flags.
option(PLUVANA_HARDENING "Build optimised builds with the hardening flags" ON)
if(PLUVANA_HARDENING AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang"
   AND NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize")
    set(pluvana_optimised "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
    add_compile_options(
        "$<${pluvana_optimised}:-fstack-protector-strong;-Wformat;-Werror=format-security>"
        "$<${pluvana_optimised}:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
    if(WIN32)
        # MinGW's C library has no stack protector or checked functions of its own: the
        # driver links GCC's libssp for them when it links with the flag.
        add_link_options("$<${pluvana_optimised}:-fstack-protector-strong>")
    else()
        add_compile_options("$<${pluvana_optimised}:-fstack-clash-protection>")
        if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64|i.86")
            add_compile_options("$<${pluvana_optimised}:-fcf-protection>")
        endif()
        add_link_options("$<${pluvana_optimised}:LINKER:-z,relro;LINKER:-z,now>")
        set(CMAKE_POSITION_INDEPENDENT_CODE ON)
        include(CheckPIESupported)
        check_pie_supported()
    endif()
endif()
