# Header-only libraries from Debian's packages for the salvor command: CLI11 (its command
# line) and nlohmann-json (its JSON). The cross build cannot take /usr/include whole (the
# build machine's C library lives there), so it gets a folder holding only these headers.
add_library(salvor_header_only INTERFACE)
if(CMAKE_CROSSCOMPILING)
  set(salvor_header_only_dir ${CMAKE_BINARY_DIR}/header-only)
  foreach(folder CLI nlohmann)
    if(NOT EXISTS /usr/include/${folder})
      message(FATAL_ERROR "/usr/include/${folder} is missing: install libcli11-dev and nlohmann-json3-dev")
    endif()
    file(COPY /usr/include/${folder} DESTINATION ${salvor_header_only_dir})
  endforeach()
  target_include_directories(salvor_header_only SYSTEM INTERFACE ${salvor_header_only_dir})
else()
  find_package(CLI11 REQUIRED CONFIG)
  find_package(nlohmann_json REQUIRED CONFIG)
  target_link_libraries(salvor_header_only INTERFACE CLI11::CLI11 nlohmann_json::nlohmann_json)
endif()
