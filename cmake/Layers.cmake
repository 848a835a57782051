# SPDX-License-Identifier: GPL-3.0-or-later
# The layers the build enforces. Each library is one layer and sees, through its include
# root, only its own folders; the headers of the layers below come with the libraries it
# links (PUBLIC), and nothing brings the headers of a layer above. An #include running upward
# (csvimport/ including app/, core/ including controls/) then finds no file and the build
# stops there. From the bottom up:
#   pluvana_core       core/                plain C++
#   pluvana_csv        csvimport/rules/     plain C++, on core
#   pluvana_lijst_lib  cli/                 plain C++, on core and the import's rules
#   pluvana_controls   controls/            our widgets, the error display and the handler
#                                           boundary, on core
#   pluvana_import     csvimport/           the import dialogs, on the controls and the rules
#   pluvana_gui        ui/ and app/         the window and the application, on all of them
#
# An include root is a folder in the build tree holding a link to each of the layer's source
# folders. Where links cannot be made, the root is the source tree itself: the program still
# builds, but no longer stops an upward include.

# pluvana_layer(target folder...): the include root of target shows these source folders
# (paths from the top of the tree, e.g. csvimport/rules).
function(pluvana_layer target)
    set(root ${PROJECT_BINARY_DIR}/layers/${target})
    foreach(folder IN LISTS ARGN)
        set(link ${root}/${folder})
        if(NOT IS_SYMLINK ${link})
            get_filename_component(parent ${link} DIRECTORY)
            file(MAKE_DIRECTORY ${parent})
            file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${link} RESULT failed SYMBOLIC)
            if(failed)
                message(WARNING "No include root for ${target} (${failed}): layers not enforced")
                target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
                return()
            endif()
        endif()
    endforeach()
    target_include_directories(${target} PUBLIC ${root})
endfunction()
