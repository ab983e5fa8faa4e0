# The landed tabs on a small screen as well: the same test program once more
# on a private 1366 x 768 X server (the normal run uses 1920 x 1080).
if(TARGET tst_screen_landed_tabs)
  add_test(NAME tst_screen_landed_tabs_1366x768
    COMMAND xvfb-run -a -s "-screen 0 1366x768x24 -nolisten tcp" $<TARGET_FILE:tst_screen_landed_tabs>)
  set_tests_properties(tst_screen_landed_tabs_1366x768 PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=xcb;MC_ARTIFACT_DIR=${CMAKE_BINARY_DIR}/artifacts"
    TIMEOUT 300)
endif()

# The Peripheral and Audio Processor tabs worked by hand on the small screen.
if(TARGET tst_screen_peripheral_audio)
  add_test(NAME tst_screen_peripheral_audio_1366x768
    COMMAND xvfb-run -a -s "-screen 0 1366x768x24 -nolisten tcp" $<TARGET_FILE:tst_screen_peripheral_audio>)
  set_tests_properties(tst_screen_peripheral_audio_1366x768 PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=xcb;MC_ARTIFACT_DIR=${CMAKE_BINARY_DIR}/artifacts"
    TIMEOUT 300)
endif()

# The EDID and scene-polling dialogs on the small screen too.
if(TARGET tst_screen_edid_scenes)
  add_test(NAME tst_screen_edid_scenes_1366x768
    COMMAND xvfb-run -a -s "-screen 0 1366x768x24 -nolisten tcp" $<TARGET_FILE:tst_screen_edid_scenes>)
  set_tests_properties(tst_screen_edid_scenes_1366x768 PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=xcb;MC_ARTIFACT_DIR=${CMAKE_BINARY_DIR}/artifacts"
    TIMEOUT 300)
endif()
