# duster_module(NAME [DEPS target...] [PUBLIC_LIBS lib...])
# A static library made of every .cpp below the calling folder. Headers are
# included from the repository root: #include "platform/time/timers.h".
function(duster_module name)
  cmake_parse_arguments(M "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${M_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${M_DEPS})
  endif()
endfunction()

# duster_test(NAME [DEPS target...]): the tests of the calling folder, an
# object library NAME that goes into the one test binary (duster_tests_binary).
# One binary instead of one a folder: each would link the whole game again,
# and forty such copies under the sanitizers fill gigabytes of disk.
function(duster_test name)
  cmake_parse_arguments(T "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    return()  # a test folder that has no test yet
  endif()
  add_library(${name} OBJECT ${srcs})
  target_link_libraries(${name} PUBLIC ${T_DEPS} GTest::gtest Threads::Threads)
  # Tests read the generated resources of the build tree.
  if(TARGET resources)
    add_dependencies(${name} resources)
  endif()
  set_property(GLOBAL APPEND PROPERTY DUSTER_TEST_PARTS ${name})
endfunction()

# duster_tests_binary(): the test binary of every folder's tests, registered
# with CTest test by test.
function(duster_tests_binary)
  get_property(parts GLOBAL PROPERTY DUSTER_TEST_PARTS)
  if(NOT parts)
    return()
  endif()
  add_executable(duster_tests)
  target_link_libraries(duster_tests PRIVATE ${parts} GTest::gtest_main)
  set_target_properties(duster_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # Every run of the binary (discovery and each test) goes through `cmake -E
  # env`, which sets the drivers and the tree's folders. Tests reach no host
  # but loopback: any other goes to a proxy on a closed loopback port, so
  # the game's default servers answer with a refused connection.
  set_property(TARGET duster_tests PROPERTY CROSSCOMPILING_EMULATOR
    ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
    ALL_PROXY=http://127.0.0.1:9 NO_PROXY=127.0.0.1,localhost
    DUSTER_SOURCE_DIR=${CMAKE_SOURCE_DIR} DUSTER_BUILD_DIR=${CMAKE_BINARY_DIR})
  gtest_discover_tests(duster_tests DISCOVERY_TIMEOUT 120 WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
endfunction()

# duster_game_time_timeout(TEST MS): the time-out of a test that plays the
# game binary for MS ms of game time. Headless, the binary steps its frames
# back to back, well faster than the clock; however loaded the machine, the
# run's own game time and a minute more bound it.
function(duster_game_time_timeout test ms)
  math(EXPR secs "(${ms} + 999) / 1000 + 60")
  set_tests_properties(${test} PROPERTIES TIMEOUT ${secs})
endfunction()

# duster_script_run_for(SCRIPT VAR): the game time, in ms, that a script's
# header asks for ("--run-for MS").
function(duster_script_run_for script var)
  file(STRINGS ${script} lines REGEX "--run-for [0-9]+" LIMIT_COUNT 1)
  if(NOT lines MATCHES "--run-for ([0-9]+)")
    message(FATAL_ERROR "${script} names no --run-for")
  endif()
  set(${var} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()
