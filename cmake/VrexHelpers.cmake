# Helpers shared by every area, test and benchmark directory.

# vrex_area_library(NAME [DIRS dir...] [LIBS lib...])
# A static library made of every .cpp/.c file in the given directories (relative to the calling
# CMakeLists.txt; "." when none are given). New files are picked up without editing the list.
function(vrex_area_library name)
  cmake_parse_arguments(A "" "" "DIRS;LIBS" ${ARGN})
  if(NOT A_DIRS)
    set(A_DIRS .)
  endif()
  set(srcs)
  foreach(d ${A_DIRS})
    file(GLOB s CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.c)
    list(APPEND srcs ${s})
  endforeach()
  if(NOT srcs)
    # An area whose code has not been written yet still gives its include paths and dependencies.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/shared/kf/source)
    target_link_libraries(${name} INTERFACE ${A_LIBS} Threads::Threads)
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC
    ${PROJECT_SOURCE_DIR}
    ${PROJECT_SOURCE_DIR}/shared/kf/source)
  target_link_libraries(${name} PUBLIC ${A_LIBS} Threads::Threads)
endfunction()

# vrex_gtest(NAME SOURCES src... [LIBS lib...] [LABELS label...] [TIMEOUT seconds])
# A GoogleTest binary registered with CTest, one CTest entry per test case.
# Labels: "threads" (also run under ThreadSanitizer), "netns" (needs network namespaces),
# "umockdev" (runs under umockdev-wrapper), "frontend" (needs a real SANE front end), "slow" (run
# in the release build only), "noasan" (left out of the sanitizer build), "nocross" (needs what
# qemu-user cannot give). A test that cannot get what it needs ends with VREX_UNAVAILABLE
# (tests/test_support/Unavailable.h), which fails instead of skipping in scripts/test.
function(vrex_gtest name)
  cmake_parse_arguments(A "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 120)
  endif()
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE
    ${PROJECT_SOURCE_DIR}
    ${PROJECT_SOURCE_DIR}/shared/kf/source
    ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    TEST_LIST ${name}_TESTS
    PROPERTIES TIMEOUT ${A_TIMEOUT})
  if(A_LABELS)
    # The PROPERTIES above are flattened on their way to the tests, so a list of labels (or an empty
    # one) would shift the name/value pairs. The labels are set by a script that runs after the
    # discovered tests are defined.
    set(label_script ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
    file(WRITE ${label_script}
      "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${A_LABELS}\")\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${label_script})
  endif()
  if("threads" IN_LIST A_LABELS)
    # The ThreadSanitizer build makes only these (the target threads_tests, tests/CMakeLists.txt).
    set_property(GLOBAL APPEND PROPERTY VREX_THREADS_TEST_TARGETS ${name})
  endif()
endfunction()
