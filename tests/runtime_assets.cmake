# The GIF encoder test links the build tool's drawing library directly.
if(TARGET tst_gif_writer AND TARGET mkassets_art)
  target_link_libraries(tst_gif_writer PRIVATE mkassets_art)
endif()
