# The real program's command line, started without a display: a mistake is told in one usage
# line on standard error with status 2 before any display is looked for (with none, a start
# would end with status 1 and another message); the help and the man page list the same options.
# cmake -DLUMIO=<program> -DMANPAGE=<Lumio.6> -P command_line.cmake
set(usage "Usage: Lumio [--help] [--version]")
set(failures 0)

function(expect what status out err)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY ${LUMIO} ${ARGN}
                  RESULT_VARIABLE got_status OUTPUT_VARIABLE got_out ERROR_VARIABLE got_err)
  if(NOT got_status STREQUAL status OR NOT got_out MATCHES "${out}" OR NOT got_err MATCHES "${err}")
    message(SEND_ERROR "${what}: Lumio ${ARGN}\n  status ${got_status}, expected ${status}\n"
                       "  stdout [${got_out}], expected to match [${out}]\n"
                       "  stderr [${got_err}], expected to match [${err}]")
  endif()
endfunction()

expect("a mistyped option" 2 "^$" "^Lumio: unknown option '--bogus'\\. Usage: Lumio \\[--help\\] \\[--version\\]\n$" --bogus)
expect("a stray argument" 2 "^$" "^Lumio: unexpected argument 'baby'\\. Usage: Lumio \\[--help\\] \\[--version\\]\n$" baby)
expect("Qt's own option" 2 "^$" "^Lumio: unknown option '-display'\\. Usage: [^\n]*\n$" -display :0)
expect("a mistake after version" 2 "^$" "^Lumio: unknown option '--bogus'\\. Usage: [^\n]*\n$" --version --bogus)
expect("a mistake after help" 2 "^$" "^Lumio: unknown option '-x'\\. Usage: [^\n]*\n$" --help -x)
expect("help" 0 "^Usage: Lumio \\[--help\\] \\[--version\\]\n" "^$" --help)
expect("version" 0 "^Lumio [0-9.]+\n$" "^$" --version)

# The options of the help's option lines against the man page's OPTIONS section.
execute_process(COMMAND ${LUMIO} --help OUTPUT_VARIABLE help)
string(REGEX MATCHALL "\n  -[^\n]*" lines "${help}")
set(help_options "")
foreach(line IN LISTS lines)
  string(REGEX MATCH "^\n  ([-a-zA-Z]+)(, ([-a-zA-Z]+))?" ignored "${line}")
  list(APPEND help_options ${CMAKE_MATCH_1} ${CMAKE_MATCH_3})
endforeach()
file(READ ${MANPAGE} man)
string(REGEX MATCH "\n\\.SH OPTIONS\n(.*)\n\\.SH FILES" ignored "${man}")
string(REGEX MATCHALL "\n\\.TP\n\\.B[IR]? [^\n]*" entries "\n${CMAKE_MATCH_1}")
set(man_options "")
foreach(entry IN LISTS entries)
  string(REPLACE "\\-" "-" entry "${entry}")
  string(REGEX MATCHALL "-[-a-zA-Z]+" found "${entry}")
  list(APPEND man_options ${found})
endforeach()
if(NOT help_options STREQUAL man_options OR help_options STREQUAL "")
  message(SEND_ERROR "--help lists [${help_options}], the man page [${man_options}]")
endif()
