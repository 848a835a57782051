# SPDX-License-Identifier: GPL-3.0-or-later
# Read by cpack before it makes a package. A Debian package is refused when dpkg-shlibdeps is
# missing: CPack would otherwise leave out every shared-library dependency without a word.
if(CPACK_GENERATOR STREQUAL "DEB")
    find_program(PLUVANA_DPKG_SHLIBDEPS dpkg-shlibdeps)
    if(NOT PLUVANA_DPKG_SHLIBDEPS)
        message(FATAL_ERROR
                "dpkg-shlibdeps is not installed, so the package would lack its library "
                "dependencies. Install dpkg-dev (scripts/setup.sh does) and run cpack again.")
    endif()
endif()
# The time of the last commit for every file in the package, unless the caller set one.
if(CPACK_PLUVANA_SOURCE_DATE_EPOCH AND NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    set(ENV{SOURCE_DATE_EPOCH} "${CPACK_PLUVANA_SOURCE_DATE_EPOCH}")
endif()
