# The lower folders of src/ are libraries of their own, and the build enforces their direction:
# a layer sees only its own folder and the folders of the layers it names in USES. Each layer
# gets an include view under the build tree holding just a link to its folder, so an include
# that reaches upward ("core/client.h" from rules/) does not compile.
#
#   zorvan_layer(<folder> [SOURCES files...] [USES layers...] [LIBS other libraries...])
#
# makes the target zorvan_<folder> (an interface library when it has no sources).
function(zorvan_layer folder)
  cmake_parse_arguments(L "" "" "SOURCES;USES;LIBS" ${ARGN})
  set(target zorvan_${folder})
  set(view ${CMAKE_BINARY_DIR}/layers/${folder})
  file(MAKE_DIRECTORY ${view})
  if(NOT EXISTS ${view}/${folder})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${folder} ${view}/${folder} SYMBOLIC)
  endif()
  list(TRANSFORM L_USES PREPEND zorvan_)
  if(L_SOURCES)
    list(TRANSFORM L_SOURCES PREPEND ${CMAKE_SOURCE_DIR}/src/${folder}/)
    add_library(${target} STATIC ${L_SOURCES})
    target_include_directories(${target} PUBLIC ${view})
    target_link_libraries(${target} PUBLIC ${L_USES} ${L_LIBS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${view})
    target_link_libraries(${target} INTERFACE ${L_USES} ${L_LIBS})
  endif()
endfunction()
