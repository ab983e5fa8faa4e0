# mc_forbid_gui(<target>): stops the configure run when the target reaches
# Qt Gui or Qt Widgets through any library it links, directly or through
# others. The lower layers (core, link) build without the GUI; this keeps a
# later edit of a link line from undoing that quietly.
function(mc_forbid_gui target)
  set(seen)
  set(pending ${target})
  while(pending)
    list(POP_FRONT pending current)
    if(current IN_LIST seen OR NOT TARGET ${current})
      continue()
    endif()
    list(APPEND seen ${current})
    if(current MATCHES "^Qt5::(Gui|Widgets)$")
      message(FATAL_ERROR "${target} must build without the GUI, but reaches ${current}. "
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
