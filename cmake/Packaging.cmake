# SPDX-License-Identifier: GPL-3.0-or-later
# Desktop integration (menu entry, icon, AppStream data) and the Debian package.
#
#   cmake --install build --prefix /usr/local     installs the program and its desktop files
#   cd build && cpack -G DEB                      makes pluvana_<version>_<arch>.deb
#
# Every path here is relative to the install prefix (GNUInstallDirs), so the same code serves
# any prefix and any platform; the freedesktop.org files are only installed where a desktop
# reads them.

set(PLUVANA_APP_ID "nl.pluvana.Pluvana")
# No web site by default: the package data then names none. With one, the AppStream data names
# it and expects the shipped screenshot published at <homepage>/schermafbeeldingen/hoofdvenster.png.
set(PLUVANA_HOMEPAGE "" CACHE STRING "Pluvana's web site, named in the package data (empty: none)")
# Build trees configured before kept a placeholder address that no site answers.
if(PLUVANA_HOMEPAGE STREQUAL "https://pluvana.nl")
    set(PLUVANA_HOMEPAGE "" CACHE STRING "Pluvana's web site, named in the package data (empty: none)"
        FORCE)
endif()
set(PLUVANA_MAINTAINER "Pluvana-ontwikkelaars <ontwikkelaars@pluvana.nl>"
    CACHE STRING "Maintainer named in the Debian package")
# The day the current PROJECT_VERSION was released; change it together with the version.
set(PLUVANA_RELEASE_DATE "2026-12-12")

set(pluvana_packaging_dir ${PROJECT_SOURCE_DIR}/packaging)
set(pluvana_icon_svg ${PROJECT_SOURCE_DIR}/ui/pictures/importeer.svg)
set(PLUVANA_ICON_SIZES 16 32 48 64 128)

if(UNIX AND NOT APPLE)
    install(FILES ${pluvana_packaging_dir}/${PLUVANA_APP_ID}.desktop
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)

    # The web site and the screenshot published there, only when there is a web site.
    set(PLUVANA_METAINFO_WEB "")
    if(PLUVANA_HOMEPAGE)
        string(REGEX REPLACE "/+$" "" homepage "${PLUVANA_HOMEPAGE}")
        string(CONCAT PLUVANA_METAINFO_WEB
               "  <url type=\"homepage\">${homepage}/</url>\n"
               "  <screenshots>\n"
               "    <screenshot type=\"default\">\n"
               "      <caption>The main window: the imported table on the left, the list of "
               "students on the right</caption>\n"
               "      <caption xml:lang=\"nl\">Het hoofdvenster: links de ingelezen tabel, rechts "
               "de leerlingenlijst</caption>\n"
               "      <image>${homepage}/schermafbeeldingen/hoofdvenster.png</image>\n"
               "    </screenshot>\n"
               "  </screenshots>\n")
    endif()
    configure_file(${pluvana_packaging_dir}/${PLUVANA_APP_ID}.metainfo.xml.in
                   ${PROJECT_BINARY_DIR}/packaging/${PLUVANA_APP_ID}.metainfo.xml @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/packaging/${PLUVANA_APP_ID}.metainfo.xml
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)

    # The icon is the import picture: as drawn, and rendered at the sizes menus and task bars
    # use, by a small tool of our own so the build needs nothing beyond Qt.
    install(FILES ${pluvana_icon_svg} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps
            RENAME ${PLUVANA_APP_ID}.svg)

    if(NOT CMAKE_CROSSCOMPILING)
        add_executable(pluvana-svgtopng ${pluvana_packaging_dir}/svgtopng.cpp)
        target_link_libraries(pluvana-svgtopng PRIVATE Qt6::Gui Qt6::Svg)
        set(icon_pngs)
        foreach(size IN LISTS PLUVANA_ICON_SIZES)
            set(png ${PROJECT_BINARY_DIR}/packaging/icons/${size}x${size}/${PLUVANA_APP_ID}.png)
            add_custom_command(OUTPUT ${png}
                               COMMAND pluvana-svgtopng ${pluvana_icon_svg} ${png} ${size}
                               DEPENDS pluvana-svgtopng ${pluvana_icon_svg}
                               COMMENT "Rendering the ${size}x${size} icon" VERBATIM)
            list(APPEND icon_pngs ${png})
            install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/${size}x${size}/apps)
        endforeach()
        add_custom_target(pluvana_icons ALL DEPENDS ${icon_pngs})
    else()
        message(STATUS "Cross-compiling: the PNG icons and the screenshot are not made")
    endif()

    # The screenshot: the real main window at start-up, rendered without a display.
    if(TARGET pluvana_gui AND NOT CMAKE_CROSSCOMPILING)
        add_executable(pluvana-screenshot ${pluvana_packaging_dir}/screenshot.cpp)
        target_link_libraries(pluvana-screenshot PRIVATE pluvana_gui)
        set(screenshot ${PROJECT_BINARY_DIR}/packaging/hoofdvenster.png)
        add_custom_command(OUTPUT ${screenshot}
                           COMMAND pluvana-screenshot ${screenshot}
                           DEPENDS pluvana-screenshot
                           COMMENT "Taking the screenshot of the main window" VERBATIM)
        add_custom_target(pluvana_screenshot ALL DEPENDS ${screenshot})
        install(FILES ${screenshot} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/pluvana)
    endif()

    # Documentation: the licence terms, the changelog and the Dutch manual pages, compressed
    # the way Debian's policy asks (gzip -9n: no name, no time stamp, so the bytes are
    # reproducible).
    set(pluvana_docdir ${CMAKE_INSTALL_DATAROOTDIR}/doc/pluvana)
    configure_file(${pluvana_packaging_dir}/copyright.in ${PROJECT_BINARY_DIR}/packaging/copyright
                   @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/packaging/copyright DESTINATION ${pluvana_docdir})

    find_program(PLUVANA_GZIP gzip REQUIRED)
    mark_as_advanced(PLUVANA_GZIP)
    set(pluvana_docs)
    macro(pluvana_gzip source target destination)
        set(gz ${PROJECT_BINARY_DIR}/packaging/${target}.gz)
        add_custom_command(OUTPUT ${gz}
                           COMMAND ${PLUVANA_GZIP} -9nc ${source} > ${gz}
                           DEPENDS ${source} COMMENT "Compressing ${target}")
        list(APPEND pluvana_docs ${gz})
        install(FILES ${gz} DESTINATION ${destination})
    endmacro()
    pluvana_gzip(${pluvana_packaging_dir}/changelog changelog ${pluvana_docdir})
    # The program speaks only Dutch, so its Dutch manual pages are its default ones.
    foreach(page pluvana.1 pluvana-lijst.1)
        configure_file(${pluvana_packaging_dir}/${page}.in ${PROJECT_BINARY_DIR}/packaging/${page}
                       @ONLY)
        pluvana_gzip(${PROJECT_BINARY_DIR}/packaging/${page} ${page} ${CMAKE_INSTALL_MANDIR}/man1)
    endforeach()
    add_custom_target(pluvana_docs ALL DEPENDS ${pluvana_docs})

    # Completion of pluvana-lijst's options and files in bash.
    if(TARGET pluvana-lijst)
        install(FILES ${PROJECT_SOURCE_DIR}/cli/pluvana-lijst.bash-completion
                DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions
                RENAME pluvana-lijst)
    endif()
endif()

# The Debian package. dpkg-shlibdeps names the packages of every shared library the programs
# link (the C and C++ runtimes, Qt's libraries); Depends adds only what no program links: Qt's
# Dutch texts and the fonts. Qt's platform plugins for X11 (xcb) come with libqt6gui6, which
# the programs link; the one for Wayland is recommended.
set(CPACK_PACKAGE_NAME pluvana)
set(CPACK_PACKAGE_VENDOR "Pluvana")
set(CPACK_PACKAGE_CONTACT "${PLUVANA_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# Lines of at most 72 characters: Debian's tools show the description in an 80-column terminal.
set(CPACK_PACKAGE_DESCRIPTION
    "Pluvana maakt van een CSV-bestand uit de leerlingenadministratie een\n\
leerlingenlijst: een tekstbestand met één leerlingnaam per regel, dat de\n\
leerkracht bewaart in de map met klassenlijsten. Met pluvana-lijst gaat\n\
dat ook zonder venster, bijvoorbeeld een lijst per groep.\n\
Het programma is Nederlandstalig.")
if(PLUVANA_HOMEPAGE)
    set(CPACK_PACKAGE_HOMEPAGE_URL "${PLUVANA_HOMEPAGE}")
endif()
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_IGNORE_FILES "/build/;/\\\\.git/")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PLUVANA_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-translations-l10n, fonts-liberation2")
# The grid's Tahoma comes from Wine's fonts when they are there; a clean sans stands in otherwise.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wine, qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Files and folders as Debian's policy has them, whatever the umask of the build.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
    GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# Run by cpack itself: a Debian package without dpkg-shlibdeps would lose its library
# dependencies without a word, so it is not made at all.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/packaging/CPackCheck.cmake)
# Reproducible packages: every file time in the package is the time of the last commit, as
# SOURCE_DATE_EPOCH (taken from the environment when set there). CPackCheck.cmake hands it on.
set(PLUVANA_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
if(NOT PLUVANA_SOURCE_DATE_EPOCH)
    find_package(Git QUIET)
    if(GIT_FOUND)
        execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
                        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE PLUVANA_SOURCE_DATE_EPOCH
                        OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    endif()
endif()
set(CPACK_PLUVANA_SOURCE_DATE_EPOCH "${PLUVANA_SOURCE_DATE_EPOCH}")

include(CPack)
