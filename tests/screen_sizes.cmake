# Screen tests that also run once more on a private 1366 x 768 X server (the
# normal run uses 1920 x 1080): the landed tabs, the System tab with its
# administrator dialog, the Peripheral and Audio Processor tabs, and the EDID
# and scene-polling dialogs.
foreach(name tst_screen_landed_tabs tst_screen_system_tab tst_screen_peripheral_audio tst_screen_edid_scenes)
  if(TARGET ${name})
    add_test(NAME ${name}_1366x768
      COMMAND xvfb-run -a -s "-screen 0 1366x768x24 -nolisten tcp" $<TARGET_FILE:${name}>)
    set_tests_properties(${name}_1366x768 PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=xcb;MC_ARTIFACT_DIR=${CMAKE_BINARY_DIR}/artifacts"
      TIMEOUT 300)
  endif()
endforeach()
