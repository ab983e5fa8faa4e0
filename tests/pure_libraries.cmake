# Tests and fuzz targets of the pure libraries (file formats, wall geometry,
# the whole-file writer): each links only the library it tests, so it builds
# and runs without the program around it.
function(mc_pure_test name src)
  add_executable(${name} ${src})
  target_link_libraries(${name} PRIVATE ${ARGN} Qt5::Test)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 120)
endfunction()

mc_pure_test(tst_file_save ${CMAKE_CURRENT_SOURCE_DIR}/core/tst_file_save.cpp core)
file(GLOB MC_FILES_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/link/files/tst_*.cpp)
foreach(src ${MC_FILES_TESTS})
  get_filename_component(name ${src} NAME_WE)
  mc_pure_test(${name} ${src} link_files)
endforeach()
file(GLOB MC_WALL_MODEL_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/pages/wall/model/tst_*.cpp)
foreach(src ${MC_WALL_MODEL_TESTS})
  get_filename_component(name ${src} NAME_WE)
  mc_pure_test(${name} ${src} pages_wall_model)
endforeach()

if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  # The libraries under test carry coverage counters in the sanitizer build,
  # so the fuzzer sees their branches, not only the harness.
  if(MC_SANITIZE)
    target_compile_options(link_files PRIVATE -fsanitize=fuzzer-no-link)
  endif()
  file(GLOB MC_FILE_FUZZ_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/fuzz_file_*.cpp)
  foreach(src ${MC_FILE_FUZZ_SOURCES})
    get_filename_component(name ${src} NAME_WE)
    add_executable(${name} ${src})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name} PRIVATE link_files)
    set(corpus ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus/${name})
    set(work ${CMAKE_CURRENT_BINARY_DIR}/fuzz-work/${name})
    add_test(NAME ${name}
      COMMAND sh -c "mkdir -p '${work}' && $<TARGET_FILE:${name}> -max_total_time=${MC_FUZZ_SECONDS} -rss_limit_mb=2048 '${work}' '${corpus}'")
    set_tests_properties(${name} PROPERTIES TIMEOUT 600)
  endforeach()
endif()
