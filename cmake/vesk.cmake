# vesk_library(<name> [DEPS <targets>...])
# One static library made of every .cpp in the calling folder.
function(vesk_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# vesk_test(<name> [LABELS <labels>...] [DEPS <targets>...])
# One GoogleTest binary made of every *_test.cpp in the calling folder; each
# test case becomes a CTest entry so that ctest -j runs them in parallel.
set(VESK_PARSE_TESTS "" CACHE INTERNAL "")
function(vesk_test name)
  cmake_parse_arguments(ARG "" "" "LABELS;DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} vesk_test_main GTest::gtest GTest::gmock)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  if("validators" IN_LIST ARG_LABELS)
    # An office suite converting documents headless takes a minute or more
    # on a machine loaded by a parallel run.
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT 600)
  else()
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      PROPERTIES LABELS "${ARG_LABELS}")
  endif()
  if("parse" IN_LIST ARG_LABELS)
    set(VESK_PARSE_TESTS ${VESK_PARSE_TESTS} ${name} CACHE INTERNAL "")
  endif()
endfunction()
