# Unity build: a target's own .cpp files are compiled a few at a time, each
# group as one translation unit. Most of a file's compile time goes to the
# standard library's, the toolkit's and GoogleTest's headers and to the
# inline code they bring, which a group then parses and optimises once. The
# group files include the sources by their path below the source folder, so
# that they read the same in every worktree and clone: the compiler cache
# then finds them whatever folder the tree is in. Helpers at file scope must
# therefore have names unique within their target (tests/support holds the
# shared ones). VESK_UNITY=OFF compiles each file alone. Sixteen files to a
# group: each group pays again for the precompiled header's loading and for
# the project's and the toolkit's headers that it parses (about a third of
# an eight-file test group).
option(VESK_UNITY "Compile each target's source files in groups" ON)
set(VESK_UNITY_BATCH 16 CACHE STRING "Source files per unity group")
# vesk_unity(<target>): groups the target's .cpp files below the calling folder.
function(vesk_unity target)
  if(NOT VESK_UNITY)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  set(own "")
  foreach(src IN LISTS sources)
    cmake_path(ABSOLUTE_PATH src BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE OUTPUT_VARIABLE path)
    cmake_path(IS_PREFIX CMAKE_CURRENT_SOURCE_DIR "${path}" NORMALIZE below)
    if(below AND path MATCHES "\\.cpp$")
      list(APPEND own "${path}")
    endif()
  endforeach()
  list(LENGTH own count)
  if(count LESS 2)
    return()
  endif()
  list(SORT own)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_unity)
  set(groups "")
  set(content "")
  set(in_group 0)
  set(index 0)
  foreach(path IN LISTS own)
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${path})
    string(APPEND content "#include \"${relative}\"\n")
    math(EXPR in_group "${in_group} + 1")
    if(in_group EQUAL VESK_UNITY_BATCH)
      file(CONFIGURE OUTPUT ${dir}/unity_${index}.cpp CONTENT "${content}" @ONLY)
      list(APPEND groups ${dir}/unity_${index}.cpp)
      math(EXPR index "${index} + 1")
      set(content "")
      set(in_group 0)
    endif()
  endforeach()
  if(in_group GREATER 0)
    file(CONFIGURE OUTPUT ${dir}/unity_${index}.cpp CONTENT "${content}" @ONLY)
    list(APPEND groups ${dir}/unity_${index}.cpp)
  endif()
  set_source_files_properties(${own} PROPERTIES HEADER_FILE_ONLY ON)
  target_sources(${target} PRIVATE ${groups})
  # GCC takes a file's own local types in a class it defines for local only
  # in the file it compiles; in a group every source is an included file.
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
endfunction()

# Precompiled headers: the standard library's most used headers (and, for
# the tests, GoogleTest's; for the benchmarks, Google Benchmark's) are parsed
# once per kind of target rather than in every translation unit. One target
# of each kind precompiles them and the others of that kind reuse its file,
# which asks for the same options and optimisation level: the hosts are made
# in the folder whose options their users have. The headers list only what
# comes from outside the project and is included as it stands: every file
# still includes what it uses, and VESK_PCH=OFF builds without them.
# They pay only with Clang, which reads from its header just the declarations
# a unit uses: the sanitizer build takes a fifth less processor time with
# them. GCC maps its whole header, 110-130 MB, into every unit and writes to
# it page by page: a unit paid a second and a half of system time to load it,
# more than parsing the same headers costs, and the cold build took a quarter
# more processor time with them than without.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(pch_default ON)
else()
  set(pch_default OFF)
endif()
option(VESK_PCH "Precompile the standard library's and the test frameworks' headers" ${pch_default})
set(VESK_PCH_STD
  <algorithm> <array> <atomic> <charconv> <chrono> <cmath> <cstdint> <cstdio> <cstdlib> <cstring>
  <deque> <filesystem> <fstream> <functional> <limits> <map> <memory> <mutex> <optional> <set>
  <sstream> <string> <string_view> <thread> <unordered_map> <utility> <variant> <vector>)
if(VESK_PCH AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # The compiler cache sees a precompiled header in a preprocessed file only
  # with this flag; without it, a unit that misses the direct lookup would
  # never be cached.
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fpch-preprocess>)
endif()
if(VESK_PCH AND CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache$")
  # The compiler cache keeps units built with a precompiled header only when
  # told that the header's macros and its fresh time stamp do not matter.
  set(CMAKE_CXX_COMPILER_LAUNCHER env
    CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
    ${CMAKE_CXX_COMPILER_LAUNCHER})
endif()
# vesk_pch_host(<name> HEADERS <header>... [LIBS <targets>...])
# A target that only precompiles the headers, with the options of the calling
# folder.
function(vesk_pch_host name)
  cmake_parse_arguments(ARG "" "" "HEADERS;LIBS" ${ARGN})
  if(NOT VESK_PCH)
    return()
  endif()
  add_library(${name} OBJECT ${CMAKE_SOURCE_DIR}/cmake/pch_host.cpp)
  target_compile_options(${name} PRIVATE -fPIC)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_precompile_headers(${name} PRIVATE ${ARG_HEADERS})
endfunction()
# vesk_pch_use(<target> <host>): the target's units start from the host's
# precompiled headers. -fPIC everywhere, as the toolkit asks of its users
# anyway: the header must be built with the same setting, and the toolkit's
# -fPIC would override an executable's -fPIE.
function(vesk_pch_use target host)
  if(NOT VESK_PCH)
    return()
  endif()
  target_compile_options(${target} PRIVATE -fPIC)
  target_precompile_headers(${target} REUSE_FROM ${host})
endfunction()

# vesk_library(<name> [DEPS <targets>...])
# One static library made of every .cpp in the calling folder.
function(vesk_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  vesk_unity(${name})
  vesk_pch_use(${name} vesk_pch_product)
endfunction()

# A test process costs about a tenth of a second before its first check (the
# binary, the toolkit), and under the sanitizers a second or more (the shadow
# memory, the leak check at its end): more than most cases take, when each
# ran in a process of its own. With VESK_TEST_SHARDS=N each binary is
# registered as N CTest entries
# instead, each running a GoogleTest shard of its cases whole in one process:
# the same cases run, in far fewer processes, still in parallel.
set(VESK_TEST_SHARDS 0 CACHE STRING "Run each test binary as this many whole shards (0: one process per case)")
# vesk_test_shards(<name> <labels> [<prefix> <environment>])
function(vesk_test_shards name labels)
  # ARGV2 and ARGV3 are read only when given: unset, they would show the
  # caller's arguments.
  set(prefix "")
  set(environment "")
  if(ARGC GREATER 3)
    set(prefix "${ARGV2}")
    set(environment "${ARGV3}")
  endif()
  math(EXPR last "${VESK_TEST_SHARDS} - 1")
  foreach(i RANGE ${last})
    add_test(NAME ${prefix}${name}/${i} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${prefix}${name}/${i} PROPERTIES
      LABELS "${labels}" TIMEOUT 1800
      ENVIRONMENT "${environment}GTEST_TOTAL_SHARDS=${VESK_TEST_SHARDS};GTEST_SHARD_INDEX=${i}")
  endforeach()
endfunction()

# vesk_test(<name> [RU_LOCALE] [LABELS <labels>...] [DEPS <targets>...])
# One GoogleTest binary made of every *_test.cpp in the calling folder; its
# shards, or with no shards each of its cases, are CTest entries that ctest -j
# runs in parallel. One case alone: the binary with --gtest_filter.
# RU_LOCALE: the cases run a second time under the Russian system locale
# (a decimal comma), named "ru_RU:<case>" and labelled ru_RU.
set(VESK_PARSE_TESTS "" CACHE INTERNAL "")
set(VESK_THREADED_TESTS "" CACHE INTERNAL "")
function(vesk_test name)
  cmake_parse_arguments(ARG "RU_LOCALE" "" "LABELS;DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} vesk_test_main GTest::gtest GTest::gmock)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  vesk_unity(${name})
  vesk_pch_use(${name} vesk_pch_test)
  if(VESK_TEST_SHARDS GREATER 0 AND NOT "validators" IN_LIST ARG_LABELS)
    vesk_test_shards(${name} "${ARG_LABELS}")
  elseif("validators" IN_LIST ARG_LABELS)
    # An office suite converting documents headless takes a minute or more
    # on a machine loaded by a parallel run. COST puts them first in a
    # fresh build folder, which has no timings of an earlier run: started
    # last, one of them alone would hold the whole run up at its end.
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT 600 COST 1000)
  else()
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      PROPERTIES LABELS "${ARG_LABELS}")
  endif()
  if(ARG_RU_LOCALE)
    vesk_test_ru_locale(${name} "${ARG_LABELS}")
  endif()
  if("parse" IN_LIST ARG_LABELS)
    set(VESK_PARSE_TESTS ${VESK_PARSE_TESTS} ${name} CACHE INTERNAL "")
  endif()
  if("threaded" IN_LIST ARG_LABELS)
    set(VESK_THREADED_TESTS ${VESK_THREADED_TESTS} ${name} CACHE INTERNAL "")
  endif()
endfunction()

# The second registration of a suite's cases, under ru_RU.UTF-8 (which
# scripts/install-deps generates). Discovered cases get their properties from
# a file CTest reads after them: a property of discovered cases cannot hold a
# list (two labels, two variables).
function(vesk_test_ru_locale name labels)
  # The sanitized run of the parsers (label parse) takes them once.
  list(REMOVE_ITEM labels parse)
  list(APPEND labels ru_RU)
  set(locale "LANG=ru_RU.UTF-8;LC_ALL=ru_RU.UTF-8")
  if(VESK_TEST_SHARDS GREATER 0 AND NOT "validators" IN_LIST labels)
    vesk_test_shards(${name} "${labels}" "ru_RU:" "${locale};")
    return()
  endif()
  set(timeout "")
  if("validators" IN_LIST labels)
    set(timeout " TIMEOUT 600")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    TEST_PREFIX "ru_RU:"
    TEST_LIST ${name}_RU_TESTS)
  set(properties "${CMAKE_CURRENT_BINARY_DIR}/${name}_ru_RU.cmake")
  file(WRITE ${properties}
    "if(${name}_RU_TESTS)\n"
    "  set_tests_properties(\${${name}_RU_TESTS} PROPERTIES LABELS \"${labels}\"${timeout}\n"
    "    ENVIRONMENT \"${locale}\")\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${properties})
endfunction()
