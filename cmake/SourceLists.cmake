# What counts as a source: everything the project compiles or could, C and
# C++ sources and headers, Designer forms and resource lists. The layer check
# (cmake/check_layers.py, SUFFIXES) reads the same kinds and passes by the
# same build folders as mc_source_tree_files below.
set(MC_SOURCE_PATTERNS *.c *.cc *.cpp *.cxx *.h *.hh *.hpp *.ui *.qrc)

# Every folder names its sources in its CMakeLists.txt. mc_check_listed keeps
# such a list honest: a file in the folder that matches one of the patterns
# but is named by no list stops the configure run, so that a file added on
# another branch is never left out of the build without a word.
#
#   mc_check_listed(<folder> [RECURSE] PATTERNS <glob>... LISTED <file>...)
#
# Relative names are taken from <folder> (patterns) and from the calling
# folder (listed files); RECURSE looks into sub-folders too. The glob is
# looked at again on every build.
function(mc_check_listed folder)
  cmake_parse_arguments(arg "RECURSE" "" "PATTERNS;LISTED" ${ARGN})
  get_filename_component(folder ${folder} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  set(globs)
  foreach(pattern ${arg_PATTERNS})
    list(APPEND globs ${folder}/${pattern})
  endforeach()
  if(arg_RECURSE)
    file(GLOB_RECURSE present CONFIGURE_DEPENDS ${globs})
  else()
    file(GLOB present CONFIGURE_DEPENDS ${globs})
  endif()
  set(listed)
  foreach(file ${arg_LISTED})
    get_filename_component(file ${file} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND listed ${file})
  endforeach()
  set_property(GLOBAL APPEND PROPERTY MC_LISTED_FILES ${listed})
  set(missing)
  foreach(file ${present})
    if(NOT file IN_LIST listed)
      file(RELATIVE_PATH shown ${CMAKE_SOURCE_DIR} ${file})
      list(APPEND missing ${shown})
    endif()
  endforeach()
  if(missing)
    file(RELATIVE_PATH where ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_LIST_FILE})
    list(JOIN missing "\n  " missing)
    message(FATAL_ERROR "Not named in ${where}:\n  ${missing}\nAdd each to its list there.")
  endif()
endfunction()

# mc_library(<name> <sources>... LINK <libraries>... [ALSO <files>...]
#            [FOLDERS <folder>...]): a static library of the calling folder.
# Every source (MC_SOURCE_PATTERNS) of the folder (or of each of FOLDERS,
# relative to the calling folder, when the library's sources sit in
# sub-folders) is either one of its sources or named under ALSO (used by
# another target).
function(mc_library name)
  cmake_parse_arguments(arg "" "" "LINK;ALSO;FOLDERS" ${ARGN})
  add_library(${name} STATIC ${arg_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PUBLIC ${arg_LINK})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  if(NOT arg_FOLDERS)
    set(arg_FOLDERS .)
  endif()
  foreach(folder ${arg_FOLDERS})
    mc_check_listed(${folder} PATTERNS ${MC_SOURCE_PATTERNS}
                    LISTED ${arg_UNPARSED_ARGUMENTS} ${arg_ALSO})
  endforeach()
  if(TARGET mc_layer_check)
    add_dependencies(${name} mc_layer_check)
  endif()
endfunction()

# mc_source_tree_files(<variable>): every source (MC_SOURCE_PATTERNS) of the
# whole source tree, at the top as in every folder below it, apart from
# hidden folders and build folders: the binary folder (or the top folder
# that holds it) and any top folder CMake has configured (CMakeCache.txt or
# CMakeFiles in it). A new top folder, or a source added anywhere, is seen
# again on every build. The tree is read once per configure run.
function(mc_source_tree_files variable)
  get_property(done GLOBAL PROPERTY MC_TREE_FILES_READ)
  if(NOT done)
    set(source_regex "")
    foreach(pattern ${MC_SOURCE_PATTERNS})
      string(REPLACE "*." "" suffix "${pattern}")
      list(APPEND source_regex "\\.${suffix}$")
    endforeach()
    list(JOIN source_regex "|" source_regex)
    file(GLOB tops LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/*)
    set(files)
    foreach(top ${tops})
      get_filename_component(name ${top} NAME)
      if(NOT IS_DIRECTORY ${top})
        if(name MATCHES "${source_regex}")
          list(APPEND files ${top})
        endif()
        continue()
      endif()
      string(FIND "${CMAKE_BINARY_DIR}/" "${top}/" at)
      if(name MATCHES "^\\." OR at EQUAL 0 OR EXISTS ${top}/CMakeCache.txt OR EXISTS ${top}/CMakeFiles)
        continue()
      endif()
      set(globs)
      foreach(pattern ${MC_SOURCE_PATTERNS})
        list(APPEND globs ${top}/${pattern})
      endforeach()
      file(GLOB_RECURSE found CONFIGURE_DEPENDS ${globs})
      list(APPEND files ${found})
    endforeach()
    set_property(GLOBAL PROPERTY MC_TREE_FILES ${files})
    set_property(GLOBAL PROPERTY MC_TREE_FILES_READ TRUE)
  endif()
  get_property(files GLOBAL PROPERTY MC_TREE_FILES)
  set(${variable} ${files} PARENT_SCOPE)
endfunction()

# mc_check_all_listed([SKIP <folder>...]): the last word of the configure
# run. Every source of the tree (mc_source_tree_files) must have been named
# by one of the lists above, so that a file in a folder whose CMakeLists.txt
# checks nothing (a new folder, a test kit next to its tests, the top
# folder, cmake/) stops the run too. SKIP names top folders this run leaves
# out of the build (the tests when MC_BUILD_TESTS is off).
function(mc_check_all_listed)
  cmake_parse_arguments(arg "" "" "SKIP" ${ARGN})
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "mc_check_all_listed looks at the whole tree; it takes only SKIP <folder>...")
  endif()
  mc_source_tree_files(present)
  get_property(listed GLOBAL PROPERTY MC_LISTED_FILES)
  set(missing)
  foreach(file ${present})
    file(RELATIVE_PATH shown ${CMAKE_SOURCE_DIR} ${file})
    string(REGEX REPLACE "/.*" "" top "${shown}")
    if(NOT file IN_LIST listed AND NOT top IN_LIST arg_SKIP)
      list(APPEND missing ${shown})
    endif()
  endforeach()
  if(missing)
    list(JOIN missing "\n  " missing)
    message(FATAL_ERROR "Named in no CMakeLists.txt:\n  ${missing}\n"
                        "Add each to the list of its folder (cmake/SourceLists.cmake).")
  endif()
endfunction()
