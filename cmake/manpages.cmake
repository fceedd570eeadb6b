# A man page for every program, made by help2man from the program's own --help text, so that the
# two never disagree. Written to man/man1/ in the build folder.
find_program(ZORVAN_HELP2MAN help2man)
if(NOT ZORVAN_HELP2MAN)
  message(STATUS "help2man not found: no man pages")
  return()
endif()

set(ZORVAN_MAN_DIR ${CMAKE_BINARY_DIR}/man/man1)
file(MAKE_DIRECTORY ${ZORVAN_MAN_DIR})
set(zorvan_man_pages "")

# zorvan_man_page(target "what it is"): man1/<program>.1 from `<program> --help`.
function(zorvan_man_page target summary)
  if(NOT TARGET ${target})
    return()
  endif()
  get_target_property(name ${target} OUTPUT_NAME)
  if(NOT name)
    set(name ${target})
  endif()
  set(page ${ZORVAN_MAN_DIR}/${name}.1)
  add_custom_command(OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
            ${ZORVAN_HELP2MAN} --no-info --section=1 --version-string=${PROJECT_VERSION}
            --name=${summary} --output=${page} $<TARGET_FILE:${target}>
    DEPENDS ${target}
    COMMENT "man page of ${name}"
    VERBATIM)
  set(zorvan_man_pages ${zorvan_man_pages} ${page} PARENT_SCOPE)
endfunction()

zorvan_man_page(zorvan "the table client of the Zorvan card game")
zorvan_man_page(zorvan-server "the reference game server of Zorvan, with bots")
zorvan_man_page(zorvan-lobby "a stand-in lobby that starts the Zorvan client and talks to it")
zorvan_man_page(zorvan-rules "the Zorvan client's rules on plays, as JSON")
zorvan_man_page(zorvan-dump-view "render a Zorvan screen dump to PNG")
zorvan_man_page(zorvan-replay "replay a Zorvan client trace and show its screen")
zorvan_man_page(zorvan-gif "an animated GIF as the Zorvan table shows it")
add_custom_target(zorvan_man ALL DEPENDS ${zorvan_man_pages})
