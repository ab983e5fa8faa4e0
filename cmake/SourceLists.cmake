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

# mc_library(<name> <sources>... LINK <libraries>... [ALSO <files>...]): a
# static library of the calling folder. Every .cpp and .h of the folder is
# either one of its sources or named under ALSO (used by another target).
function(mc_library name)
  cmake_parse_arguments(arg "" "" "LINK;ALSO" ${ARGN})
  add_library(${name} STATIC ${arg_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PUBLIC ${arg_LINK})
  mc_check_listed(${CMAKE_CURRENT_SOURCE_DIR} PATTERNS *.cpp *.h
                  LISTED ${arg_UNPARSED_ARGUMENTS} ${arg_ALSO})
endfunction()
