# The layer check's script and the launcher that keeps the dependency files
# sit beside this file; the table is the project's cmake/layers.txt.
set(MC_LAYER_TOOLS ${CMAKE_CURRENT_LIST_DIR})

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
# mc_library builds after it, so a source in a folder cmake/layers.txt does
# not list fails the build before anything compiles. It also makes every
# compile keep a copy of its dependency file (cmake/keep_depfile.sh as the
# compiler launcher, in front of any launcher already set), which the check
# after the build reads (mc_check_opened_headers).
function(mc_layer_check_target)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(table ${CMAKE_SOURCE_DIR}/cmake/layers.txt)
  set(script ${MC_LAYER_TOOLS}/check_layers.py)
  mc_source_tree_files(sources)
  set(stamp ${CMAKE_BINARY_DIR}/layer-check.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND Python3::Interpreter ${script} ${CMAKE_SOURCE_DIR} ${table} ${stamp}
            --build-dir ${CMAKE_BINARY_DIR}
    DEPENDS ${script} ${table} ${sources}
    COMMENT "Checking the source folders against the layers (cmake/layers.txt)"
    VERBATIM)
  add_custom_target(mc_layer_check ALL DEPENDS ${stamp})
  foreach(language C CXX)
    set(CMAKE_${language}_COMPILER_LAUNCHER ${MC_LAYER_TOOLS}/keep_depfile.sh
        ${CMAKE_${language}_COMPILER_LAUNCHER} PARENT_SCOPE)
  endforeach()
endfunction()

# mc_check_opened_headers(): after each library and program of the project
# is built, cmake/check_layers.py reads the dependency files of its
# compiles: every header the compiler opened, however the include was
# written (any spelling, through a macro, a .inl, a generated header), is
# checked against cmake/layers.txt, and a header its folder may not reach,
# or a Qt header of a module its folder must do without, fails the build
# with the include line that pulled it in. Called once, at the end of the
# top CMakeLists.txt, when every target exists: one check target per
# target, which runs again whenever the target is built again.
function(mc_check_opened_headers)
  set(table ${CMAKE_SOURCE_DIR}/cmake/layers.txt)
  set(script ${MC_LAYER_TOOLS}/check_layers.py)
  mc_qt_include_folder(qt_include)
  set(targets)
  set(folders ${CMAKE_SOURCE_DIR})
  while(folders)
    list(POP_FRONT folders folder)
    get_property(here DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(below DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    list(APPEND targets ${here})
    list(APPEND folders ${below})
  endwhile()
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(binary ${target} BINARY_DIR)
    set(stamp ${binary}/CMakeFiles/${target}.dir/layers-opened.stamp)
    add_custom_command(OUTPUT ${stamp}
      COMMAND Python3::Interpreter ${script} ${CMAKE_SOURCE_DIR} ${table} ${stamp}
              --qt-include ${qt_include} --build-dir ${CMAKE_BINARY_DIR}
              --opened ${binary}/CMakeFiles/${target}.dir
      DEPENDS ${target} $<TARGET_FILE:${target}> ${script} ${table}
      COMMENT "Checking the headers ${target} opened against the layers"
      VERBATIM)
    add_custom_target(${target}_layers ALL DEPENDS ${stamp})
  endforeach()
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
