# The real program started with no display to reach, whatever the platform variable asks for:
# one line of its own and status 1, never a toolkit abort.
# cmake -DLUMIO=<program> -P no_display.cmake
set(no_x "^Lumio: no display found \\(DISPLAY is not set\\); start Lumio on a graphical desktop\\.\n$")
set(no_xwayland "^Lumio: no X display found \\(DISPLAY is not set\\); Lumio needs XWayland on Wayland\\.\n$")

# platform: QT_QPA_PLATFORM, with "," for the ";" of a list (a list would split the command here);
# "-" leaves it unset. wayland: WAYLAND_DISPLAY, or "-".
function(expect what err platform wayland)
  string(REPLACE "," "\\;" platform "${platform}")
  set(set_platform "")
  if(NOT platform STREQUAL "-")
    set(set_platform "export QT_QPA_PLATFORM=${platform};")
  endif()
  set(set_wayland "")
  if(NOT wayland STREQUAL "-")
    set(set_wayland "export WAYLAND_DISPLAY=${wayland};")
  endif()
  execute_process(COMMAND sh -c "unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM; ${set_platform} ${set_wayland} exec \"$0\"" ${LUMIO}
                  RESULT_VARIABLE got_status OUTPUT_VARIABLE got_out ERROR_VARIABLE got_err)
  if(NOT got_status STREQUAL "1" OR NOT got_out STREQUAL "" OR NOT got_err MATCHES "${err}")
    message(SEND_ERROR "${what}: QT_QPA_PLATFORM ${platform}, WAYLAND_DISPLAY ${wayland}\n  status ${got_status}, expected 1\n"
                       "  stdout [${got_out}]\n  stderr [${got_err}], expected to match [${err}]")
  endif()
endfunction()

expect("nothing asked for" "${no_x}" - -)
expect("X11 asked for" "${no_x}" xcb -)
expect("X11 asked for twice" "${no_x}" "xcb,xcb" -)
expect("Wayland asked for" "${no_xwayland}" wayland wayland-0)
expect("Wayland first in a list" "${no_xwayland}" "wayland,xcb" wayland-0)
expect("Wayland first in a list, no compositor named" "${no_xwayland}" "wayland,xcb" -)
expect("a Wayland session, nothing asked for" "${no_xwayland}" - wayland-0)
