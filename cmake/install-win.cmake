# The Windows package: the program folder the client's paths assume, at the root of the install
# folder —
#   qelt\zorvan.exe, qelt\chat.ini, qelt\chatfilter.txt   the client and the files beside it
#   qelt\plugin\tools\PropDll.dll, ...\props\             the prop plug-in (a COM server) and its pictures
#   common\pk\, common\music\                             the sounds
#   zorvan-lobby.exe                                       the test lobby, to try a table with
# cpack makes a zip of it and an NSIS installer (makensis, Debian's nsis) whose uninstaller
# unregisters the plug-in and removes everything the installer and the client put there.
install(TARGETS zorvan RUNTIME DESTINATION qelt)
install(FILES ${PROJECT_SOURCE_DIR}/assets/text/chat.ini ${PROJECT_SOURCE_DIR}/assets/text/chatfilter.txt
        DESTINATION qelt)
install(TARGETS PropDll RUNTIME DESTINATION qelt/plugin/tools)
install(DIRECTORY ${ZORVAN_STAGE_BIN}/plugin/tools/props DESTINATION qelt/plugin/tools)
install(DIRECTORY ${ZORVAN_STAGE}/common/pk ${ZORVAN_STAGE}/common/music DESTINATION common)
install(TARGETS zorvan-lobby RUNTIME DESTINATION .)

set(CPACK_PACKAGE_NAME zorvan)
set(CPACK_PACKAGE_VENDOR "Zorvan")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Zorvan table client")
set(CPACK_PACKAGE_FILE_NAME "zorvan-${PROJECT_VERSION}-win64")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Zorvan")
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "Zorvan")
set(CPACK_GENERATOR "ZIP;NSIS")
set(CPACK_STRIP_FILES ON)
set(CPACK_NSIS_PACKAGE_NAME "Zorvan")
set(CPACK_NSIS_DISPLAY_NAME "Zorvan")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_MODIFY_PATH OFF)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_UNINSTALL_NAME "uninstall")
# A 64-bit installer for the 64-bit program: it runs where the program runs (also under a wine
# without its 32-bit half), and its $SYSDIR is the system folder of 64-bit programs. CPack's own
# NSIS template, with the target named first.
file(READ ${CMAKE_ROOT}/Modules/Internal/CPack/NSIS.template.in zorvan_nsis_template)
string(FIND "${zorvan_nsis_template}" ";" zorvan_nsis_start)  # after the byte-order mark
string(SUBSTRING "${zorvan_nsis_template}" ${zorvan_nsis_start} -1 zorvan_nsis_template)
# An uninstall entry whose uninstaller is gone (the folder deleted by hand) does not stop a new
# install, and a failed uninstall never waits on a message box in a silent install.
string(REPLACE "  ExecWait '\"$0\" /S _?=$3'" "  IfFileExists \"$0\" 0 inst\n  ExecWait '\"$0\" /S _?=$3'"
       zorvan_nsis_template "${zorvan_nsis_template}")
string(REPLACE "MessageBox MB_OK|MB_ICONSTOP \"Uninstall failed.\"" "MessageBox MB_OK|MB_ICONSTOP \"Uninstall failed.\" /SD IDOK"
       zorvan_nsis_template "${zorvan_nsis_template}")
file(WRITE ${CMAKE_BINARY_DIR}/cpack-nsis/NSIS.template.in "Target amd64-unicode\n${zorvan_nsis_template}")
set(CPACK_MODULE_PATH ${CMAKE_BINARY_DIR}/cpack-nsis)
# Before the installed files go: the plug-in's registration (made by the client at every table,
# per user), and what the client writes into its folder (the record file, the trace, screen dumps).
set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS "
  IfFileExists '$INSTDIR\\\\qelt\\\\plugin\\\\tools\\\\PropDll.dll' 0 +2
    ExecWait '\\\"$SYSDIR\\\\regsvr32.exe\\\" /u /s \\\"$INSTDIR\\\\qelt\\\\plugin\\\\tools\\\\PropDll.dll\\\"'
  Delete '$INSTDIR\\\\qelt\\\\info.qn'
  Delete '$INSTDIR\\\\qelt\\\\zorvan.log'
  Delete '$INSTDIR\\\\qelt\\\\zorvan-dump-*.json'
")
include(CPack)
