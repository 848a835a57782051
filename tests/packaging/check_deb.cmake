# SPDX-License-Identifier: GPL-3.0-or-later
# cmake -P check_deb.cmake with BUILD_DIR, OUT_DIR, DPKG_DEB and optionally LINTIAN set.
# Makes the Debian package with cpack and checks what the package index and lintian see: the
# dependencies dpkg-shlibdeps found, each package named once, short description lines, the
# same bytes from a second run, and lintian without an error, a warning or a hardening tag.

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/Failures.cmake)

file(REMOVE_RECURSE ${OUT_DIR})
file(MAKE_DIRECTORY ${OUT_DIR})
execute_process(COMMAND ${CMAKE_CPACK_COMMAND} -G DEB -B ${OUT_DIR}
                        --config ${BUILD_DIR}/CPackConfig.cmake
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
file(GLOB debs ${OUT_DIR}/*.deb)
list(LENGTH debs count)
if(NOT rc EQUAL 0 OR NOT count EQUAL 1)
    message(FATAL_ERROR "cpack -G DEB failed (${rc}, ${count} packages):\n${out}")
endif()

execute_process(COMMAND ${DPKG_DEB} --field ${debs} Depends Description
                RESULT_VARIABLE rc OUTPUT_VARIABLE fields ERROR_VARIABLE error)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "dpkg-deb cannot read the package: ${error}")
endif()
string(REGEX MATCH "Depends: ([^\n]*)" depends "${fields}")
set(depends "${CMAKE_MATCH_1}")
message(STATUS "Depends: ${depends}")
# The C library comes only from dpkg-shlibdeps: without it the package would lack it.
# libqt6gui6 holds Qt's platform plugins: without it no window opens.
set(expected_depends libc6 libstdc\\+\\+6 libqt6core6 libqt6gui6 libqt6widgets6
                     qt6-translations-l10n)
# The workbook reader's libraries, also from dpkg-shlibdeps.
if(WITH_WORKBOOKS)
    list(APPEND expected_depends libzip4 libexpat1)
endif()
foreach(expected ${expected_depends})
    if(NOT depends MATCHES "(^|, )${expected}( |,|$)")
        fail("Depends lacks ${expected}: ${depends}")
    endif()
endforeach()
string(REPLACE ", " ";" alternatives "${depends}")
set(names)
foreach(entry IN LISTS alternatives)
    string(REGEX REPLACE " .*" "" name "${entry}")
    if(name IN_LIST names)
        fail("Depends names ${name} twice: ${depends}")
    endif()
    list(APPEND names ${name})
endforeach()
string(REGEX REPLACE ".*Description: " "" description "${fields}")
string(REPLACE "\n" ";" description_lines "${description}")
foreach(line IN LISTS description_lines)
    string(LENGTH "${line}" length)
    if(length GREATER 80)
        fail("description line of ${length} characters: '${line}'")
    endif()
endforeach()

# Reproducible: a second package of the same build has the very same bytes (the file times are
# the last commit's, SOURCE_DATE_EPOCH).
file(MAKE_DIRECTORY ${OUT_DIR}/again)
execute_process(COMMAND ${CMAKE_CPACK_COMMAND} -G DEB -B ${OUT_DIR}/again
                        --config ${BUILD_DIR}/CPackConfig.cmake
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
file(GLOB again ${OUT_DIR}/again/*.deb)
if(NOT rc EQUAL 0 OR NOT again)
    fail("the second cpack -G DEB failed (${rc}):\n${out}")
else()
    file(SHA256 ${debs} first_hash)
    file(SHA256 ${again} second_hash)
    if(NOT first_hash STREQUAL second_hash)
        fail("two packages of one build differ: ${debs} and ${again}")
    endif()
endif()

if(NOT LINTIAN)
    message(STATUS "lintian is not installed: the package is not checked by it")
else()
    execute_process(COMMAND ${LINTIAN} --fail-on error,warning --no-tag-display-limit ${debs}
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE error)
    message(STATUS "lintian: ${out}")
    if(NOT rc EQUAL 0 OR out MATCHES "(^|\n)[EW]: ")
        fail("lintian finds errors or warnings (${rc}):\n${out}${error}")
    endif()
    # The hardening flags: lintian tells of a binary built without them (info tags).
    if(out MATCHES "hardening-no-")
        fail("lintian finds a binary without the hardening flags:\n${out}")
    endif()
endif()

if(failures GREATER 0)
    message(FATAL_ERROR "${failures} problem(s) in the Debian package")
endif()
message(STATUS "The Debian package ${debs} is sound")
