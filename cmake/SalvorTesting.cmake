# GoogleTest on both targets: Debian's libgtest-dev natively; for i686 built here
# from the sources that Debian's googletest package installs, with the same static
# flags as everything else of that build.
include(CTest)
include(GoogleTest)
# The plug-in keeps its logs and crash files in the per-user state directory: tests give
# it one inside the build folder, so that no test run writes into the user's home.
set(SALVOR_TEST_STATE_HOME ${CMAKE_BINARY_DIR}/state)
function(salvor_test_state_home)
  set_tests_properties(${ARGN} PROPERTIES ENVIRONMENT_MODIFICATION "XDG_STATE_HOME=set:${SALVOR_TEST_STATE_HOME}")
endfunction()

if(CMAKE_CROSSCOMPILING)
  set(SALVOR_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for the cross build")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  add_subdirectory(${SALVOR_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  foreach(t gtest gtest_main gmock gmock_main)
    if(TARGET ${t})
      target_compile_options(${t} PRIVATE -w)
    endif()
  endforeach()
  foreach(t gtest gtest_main gmock)
    if(NOT TARGET GTest::${t})
      add_library(GTest::${t} ALIAS ${t})
    endif()
  endforeach()
else()
  find_package(GTest REQUIRED)
endif()

# salvor_add_gtest(NAME LABELS l... SOURCES s... LIBS l...)
# One executable; each test case becomes a CTest test, discovered when the tests run
# (under Wine for the cross build, through the cross-compiling emulator).
function(salvor_add_gtest name)
  cmake_parse_arguments(T "" "TIMEOUT" "LABELS;SOURCES;LIBS;RESOURCE_LOCK" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main GTest::gtest)
  # Parsing GoogleTest's headers is most of a small test file's compile time: a test
  # binary's test files compile in batches. A product source compiled into a test stays
  # a unit of its own, as it is in the product.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  set(tests_dir "${PROJECT_SOURCE_DIR}/tests")
  foreach(src IN LISTS T_SOURCES)
    cmake_path(ABSOLUTE_PATH src BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" NORMALIZE OUTPUT_VARIABLE path)
    cmake_path(IS_PREFIX tests_dir "${path}" NORMALIZE in_tests)
    if(NOT in_tests)
      set_source_files_properties(${src} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
  if(WIN32)
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/win32/gtest_watcher_ready.cpp)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  set(props LABELS "${T_LABELS}" TIMEOUT ${T_TIMEOUT})
  if(T_RESOURCE_LOCK)
    list(APPEND props RESOURCE_LOCK "${T_RESOURCE_LOCK}")
  endif()
  # One value, so it can stand before the list below.
  list(APPEND props ENVIRONMENT_MODIFICATION "XDG_STATE_HOME=set:${SALVOR_TEST_STATE_HOME}")
  # Last: the discovered tests' properties are a flat list, so the ';' inside this value
  # splits it, and any property after it would be read as part of it.
  list(APPEND props ENVIRONMENT "SALVOR_BUILD_DIR=${CMAKE_BINARY_DIR};SALVOR_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin
    PROPERTIES ${props})
endfunction()

# Tests that need one process each (crash tests, tests that must hold a resource
# lock for a whole executable) register a plain test with the emulator.
function(salvor_add_plain_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "LABELS;COMMAND;RESOURCE_LOCK" ${ARGN})
  add_test(NAME ${name} COMMAND ${T_COMMAND} WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}" TIMEOUT ${T_TIMEOUT})
  salvor_test_state_home(${name})
  if(T_RESOURCE_LOCK)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${T_RESOURCE_LOCK}")
  endif()
endfunction()
