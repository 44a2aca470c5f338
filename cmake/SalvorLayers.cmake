# Libraries whose include root exposes one folder: the layers of the plug-in and the
# engines' contract (src/CMakeLists.txt says which links which).

# A folder of the build that holds only a link to `folder`: "folder/…" and nothing else
# is found through it.
function(salvor_include_root target folder source_dir)
  set(root ${CMAKE_BINARY_DIR}/include-roots/${target})
  file(MAKE_DIRECTORY ${root})
  if(NOT EXISTS ${root}/${folder})
    file(CREATE_LINK ${source_dir} ${root}/${folder} SYMBOLIC)
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()

# salvor_layer(NAME FOLDER [DEPS layer...] [SOURCES file...]): the folder's .cpp files
# (or the ones given) as a static library, or a header-only one.
function(salvor_layer name folder)
  cmake_parse_arguments(L "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT L_SOURCES)
    file(GLOB L_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  endif()
  if(L_SOURCES)
    add_library(${name} STATIC ${L_SOURCES})
    target_link_libraries(${name} PUBLIC ${L_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${L_DEPS})
  endif()
  salvor_include_root(${name} ${folder} ${CMAKE_CURRENT_SOURCE_DIR}/${folder})
endfunction()
