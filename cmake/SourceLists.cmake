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
# Every .cpp, .h and .ui of the folder (or of each of FOLDERS, relative to
# the calling folder, when the library's sources sit in sub-folders) is
# either one of its sources or named under ALSO (used by another target).
function(mc_library name)
  cmake_parse_arguments(arg "" "" "LINK;ALSO;FOLDERS" ${ARGN})
  add_library(${name} STATIC ${arg_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PUBLIC ${arg_LINK})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  if(NOT arg_FOLDERS)
    set(arg_FOLDERS .)
  endif()
  foreach(folder ${arg_FOLDERS})
    mc_check_listed(${folder} PATTERNS *.cpp *.h *.ui
                    LISTED ${arg_UNPARSED_ARGUMENTS} ${arg_ALSO})
  endforeach()
  if(TARGET mc_layer_check)
    add_dependencies(${name} mc_layer_check)
  endif()
endfunction()

# mc_check_all_listed(<folder>...): the last word of the configure run. Every
# .cpp, .h and .ui below the given folders must have been named by one of
# the lists above, so that a file in a folder whose CMakeLists.txt checks
# nothing (a new folder, a test kit next to its tests) stops the run too.
function(mc_check_all_listed)
  set(globs)
  foreach(folder ${ARGN})
    get_filename_component(folder ${folder} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND globs ${folder}/*.cpp ${folder}/*.h ${folder}/*.ui)
  endforeach()
  file(GLOB_RECURSE present CONFIGURE_DEPENDS ${globs})
  get_property(listed GLOBAL PROPERTY MC_LISTED_FILES)
  set(missing)
  foreach(file ${present})
    if(NOT file IN_LIST listed)
      file(RELATIVE_PATH shown ${CMAKE_SOURCE_DIR} ${file})
      list(APPEND missing ${shown})
    endif()
  endforeach()
  if(missing)
    list(JOIN missing "\n  " missing)
    message(FATAL_ERROR "Named in no CMakeLists.txt:\n  ${missing}\n"
                        "Add each to the list of its folder (cmake/SourceLists.cmake).")
  endif()
endfunction()
