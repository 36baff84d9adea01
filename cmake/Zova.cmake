# Helpers shared by every folder's CMakeLists.txt.

# Two ways to build. Where the compiler cache holds the tree (scripts/build.sh uses ccache where
# it is installed and enabled) every .cpp is compiled alone: the cache keys each object on its own
# source and headers, and a hit takes a fraction of a second. Where it holds nothing of it (a
# fresh machine or clone, no cache at all: ZOVA_UNITY, which scripts/build.sh sets then) most of
# a Debug build's time would go to parsing the Qt, standard-library and GoogleTest headers and
# compiling their inline code again for every file, so the files of a target are compiled in
# batches (unity build), in a third of the time.
# A file's own names at namespace scope (in its anonymous namespace, static or const) are
# distinct within its target, so that a batch means what its files mean alone
# (scripts/unity_names.py lists the ones that are not).
# No precompiled headers: precompiled, the Qt and GoogleTest headers are a file of 200 MB whose
# loading costs a lone .cpp about what parsing them does, and a batch a sixth of its time at most.
option(ZOVA_UNITY "Compile each target's files in batches (unity build)" OFF)
set(ZOVA_UNITY_BATCH 32 CACHE STRING "Files in one batch of a unity build")
if(ZOVA_UNITY)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${ZOVA_UNITY_BATCH})
  # A batch includes its .cpp files, which GCC then takes for headers: a class of a file's own
  # derived from one in its anonymous namespace (a test fixture, say) would be reported as a
  # header's type that other files cannot share. No other file includes a .cpp, so there is none.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-subobject-linkage)
  endif()
endif()
# Every .cpp below the calling folder, so that adding a file needs no edit of a list.
function(zova_sources out)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# zova_library(<name> [SOURCES ...] [LINKS ...])
# A static library for one folder (by default every .cpp below it); its headers are included
# as "<folder>/<File>.h". It links only folders listed before it in ZOVA_FOLDERS.
function(zova_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  if(NOT ARG_SOURCES)
    zova_sources(ARG_SOURCES)
  endif()
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(${name} PUBLIC ${ARG_LINKS})
endfunction()

# zova_test(<folder> [SOURCES ...] [LINKS ...])
# One test executable per folder, test_<folder> (by default every .cpp below tests/<folder>);
# CTest runs each of its suites as one test, labelled with the folder (ZovaTestSuites.cmake).
function(zova_test folder)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  if(NOT ARG_SOURCES)
    zova_sources(ARG_SOURCES)
  endif()
  string(REPLACE "/" "_" target "test_${folder}")
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE zova_testsupport ${ARG_LINKS})
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT
    "set(exe [==[$<TARGET_FILE:${target}>]==])
set(label [==[${folder}]==])
set(out [==[${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake]==])
include([==[${PROJECT_SOURCE_DIR}/cmake/ZovaTestSuites.cmake]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

# zova_bench(<name> SOURCES ... [LINKS ...])
function(zova_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  # Each works in a folder of its own (bench/BenchSandbox.cpp), wherever it is started.
  add_executable(bench_${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/bench/BenchSandbox.cpp)
  target_link_libraries(bench_${name} PRIVATE benchmark::benchmark zova_sourcetree ${ARG_LINKS})
  # Each benchmark once, for the least time, among the tests: one that reports an error, fails
  # or crashes (at its exit too) fails them. Its figures mean nothing there.
  add_test(NAME bench_${name} COMMAND bench_${name} --benchmark_min_time=0.000001)
  set_tests_properties(bench_${name} PROPERTIES LABELS bench
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ZOVA_BENCH_ONCE=1"
    FAIL_REGULAR_EXPRESSION "ERROR OCCURRED")
endfunction()
