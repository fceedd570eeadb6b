# The installed program: the program folder the client's paths assume, under lib/zorvan/ —
#   qelt/zorvan, qelt/chat.ini, qelt/chatfilter.txt    the client and the files beside it
#   common/pk/, common/music/                          the sounds
#   qelt/plugin/tools/                                 the prop plug-in and its pictures
#   zorvan-lobby, zorvan-play, bin/zorvan-server       the companions, and the tools
# with launchers in bin/, the desktop entry, icons and man pages under share/, and a Debian
# package of all of it (cpack).
set(ZORVAN_PROGRAM_DIR lib/zorvan)

if(TARGET zorvan)
  install(TARGETS zorvan RUNTIME DESTINATION ${ZORVAN_PROGRAM_DIR}/qelt)
endif()
if(TARGET zorvan_webengine)
  install(TARGETS zorvan_webengine LIBRARY DESTINATION ${ZORVAN_PROGRAM_DIR}/qelt)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/assets/text/chat.ini ${PROJECT_SOURCE_DIR}/assets/text/chatfilter.txt
        DESTINATION ${ZORVAN_PROGRAM_DIR}/qelt)
install(DIRECTORY ${ZORVAN_STAGE}/common/ DESTINATION ${ZORVAN_PROGRAM_DIR}/common)
install(DIRECTORY ${ZORVAN_STAGE_BIN}/plugin/ DESTINATION ${ZORVAN_PROGRAM_DIR}/qelt/plugin OPTIONAL)
install(TARGETS zorvan-server RUNTIME DESTINATION ${ZORVAN_PROGRAM_DIR}/bin)
install(PROGRAMS ${PROJECT_SOURCE_DIR}/packaging/zorvan-play DESTINATION ${ZORVAN_PROGRAM_DIR})

# Launchers in bin/: links into the program folder (the programs find their companions from
# their own resolved path).
set(zorvan_launchers zorvan-play bin/zorvan-server)
foreach(tool zorvan-lobby zorvan-replay zorvan-dump-view zorvan-rules zorvan-gif)
  if(TARGET ${tool})
    install(TARGETS ${tool} RUNTIME DESTINATION ${ZORVAN_PROGRAM_DIR})
    list(APPEND zorvan_launchers ${tool})
  endif()
endforeach()
foreach(launcher ${zorvan_launchers})
  get_filename_component(name ${launcher} NAME)
  install(CODE "
    set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
    file(MAKE_DIRECTORY \"\${bin}\")
    file(CREATE_LINK \"../${ZORVAN_PROGRAM_DIR}/${launcher}\" \"\${bin}/${name}\" SYMBOLIC)")
endforeach()

install(FILES ${PROJECT_SOURCE_DIR}/packaging/zorvan.desktop DESTINATION share/applications)
foreach(size 16 24 32 48 64 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/assets/icons/zorvan-${size}.png
          DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME zorvan.png)
endforeach()
if(ZORVAN_MAN_DIR)
  install(DIRECTORY ${ZORVAN_MAN_DIR}/ DESTINATION share/man/man1)
endif()

set(CPACK_PACKAGE_NAME zorvan)
set(CPACK_PACKAGE_VENDOR "Zorvan")
set(CPACK_PACKAGE_CONTACT "Zorvan developers <developers@zorvan.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "table client for the four-player trump card game, with a local server and bots")
set(CPACK_PACKAGE_DESCRIPTION "The Zorvan table client for the four-player trump card game (two decks and four jokers, partners against partners), started by a lobby; with the reference game server and its bots, a stand-in lobby and zorvan-play, which plays a local table.")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# What the shared libraries do not name: the toolkit's platform plug-ins and a Chinese font.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-wqy-microhei | fonts-noto-cjk")
include(CPack)
