# Run by CTest when it reads the test list: one CTest test per GoogleTest suite of a test
# executable, each running that suite's cases in one process (a process per case spends most of
# its time starting the sanitizers and Qt). The list of suites is read from the executable with
# --gtest_list_tests and kept beside it until the executable changes.
#
# Set by the including file: exe (the test executable), label (its folder), out (the list kept).

if(NOT EXISTS "${exe}")
  add_test("${label}_NOT_BUILT" "${exe}")
  return()
endif()

if(NOT EXISTS "${out}" OR "${exe}" IS_NEWER_THAN "${out}")
  set(ENV{QT_QPA_PLATFORM} offscreen)
  execute_process(COMMAND "${exe}" --gtest_list_tests
    OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result TIMEOUT 120)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${exe} failed (${result}):\n${listing}\n${errors}")
  endif()
  set(tests "")
  string(REPLACE "\n" ";" lines "${listing}")
  foreach(line IN LISTS lines)
    # A suite's line starts in the first column ("Suite." or "Prefix/Suite.  # TypeParam = ...");
    # its cases follow, indented.
    if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
      set(suite "${CMAKE_MATCH_1}")
      if(NOT suite MATCHES "^DISABLED_|/DISABLED_")
        string(APPEND tests "add_test([==[${suite}]==] [==[${exe}]==] [==[--gtest_filter=${suite}.*]==])\n"
          "set_tests_properties([==[${suite}]==] PROPERTIES LABELS [==[${label}]==]"
          " ENVIRONMENT QT_QPA_PLATFORM=offscreen)\n")
      endif()
    endif()
  endforeach()
  file(WRITE "${out}" "${tests}")
endif()
include("${out}")
