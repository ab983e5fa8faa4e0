# mc_forbid_gui(<target> [ALLOW_GUI]): stops the configure run when the
# target reaches Qt Gui or Qt Widgets through any library it links, directly
# or through others; with ALLOW_GUI only Qt Widgets is forbidden (pictures
# and fonts, no windows). The lower layers (core, link, the decoder area's
# protocol, storage and net) build without the GUI, its renderer and player
# without widgets; this keeps a later edit of a link line from undoing that
# quietly.
function(mc_forbid_gui target)
  cmake_parse_arguments(arg "ALLOW_GUI" "" "" ${ARGN})
  set(forbidden "^Qt5::(Gui|Widgets)$")
  if(arg_ALLOW_GUI)
    set(forbidden "^Qt5::Widgets$")
  endif()
  set(seen)
  set(pending ${target})
  while(pending)
    list(POP_FRONT pending current)
    if(current IN_LIST seen OR NOT TARGET ${current})
      continue()
    endif()
    list(APPEND seen ${current})
    if(current MATCHES "${forbidden}")
      message(FATAL_ERROR "${target} must build without ${current}, but reaches it. "
                          "Widgets and pictures belong in core/ui or above (docs/ARCHITECTURE.md).")
    endif()
    get_target_property(links ${current} INTERFACE_LINK_LIBRARIES)
    if(links)
      foreach(link ${links})
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
        list(APPEND pending ${link})
      endforeach()
    endif()
  endwhile()
endfunction()

# mc_layer_check_target(): the target mc_layer_check, which runs
# cmake/check_layers.py over every source of the tree (mc_source_tree_files)
# whenever one of them (or the table) changes. Every library made with
# mc_library builds after it, so an include that crosses the layers, or a
# Qt header a folder must do without (cmake/layers.txt), fails the build
# before anything compiles. The script reads which header belongs to which
# Qt module from the installed Qt's include folder.
function(mc_layer_check_target)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(table ${CMAKE_SOURCE_DIR}/cmake/layers.txt)
  set(script ${CMAKE_SOURCE_DIR}/cmake/check_layers.py)
  mc_qt_include_folder(qt_include)
  mc_source_tree_files(sources)
  set(stamp ${CMAKE_BINARY_DIR}/layer-check.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND Python3::Interpreter ${script} ${CMAKE_SOURCE_DIR} ${table} ${stamp}
            --qt-include ${qt_include} --build-dir ${CMAKE_BINARY_DIR}
    DEPENDS ${script} ${table} ${sources}
    COMMENT "Checking the includes against the layers (cmake/layers.txt)"
    VERBATIM)
  add_custom_target(mc_layer_check ALL DEPENDS ${stamp})
endfunction()

# mc_qt_include_folder(<variable>): the folder that holds Qt's module
# folders (QtCore, QtGui, QtWidgets, ...), as Qt5::Core names it.
function(mc_qt_include_folder variable)
  get_target_property(dirs Qt5::Core INTERFACE_INCLUDE_DIRECTORIES)
  foreach(dir ${dirs})
    if(IS_DIRECTORY ${dir}/QtCore AND IS_DIRECTORY ${dir}/QtGui)
      get_filename_component(dir ${dir} ABSOLUTE)
      set(${variable} ${dir} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "No Qt include folder with QtCore and QtGui among: ${dirs}")
endfunction()
