# One ctest entry per GoogleTest suite of a test program, for programs with many small
# parameterised rows: each entry runs its suite's tests in one process (--gtest_filter). The
# suites are listed from the program when ctest starts, so a new suite needs no edit here.
#
#   morvellan_gtest_suites(<target> <name prefix> <timeout in seconds> [<property> <value>]...)

set(_morvellan_gtest_suites_template [==[
set(program "$<TARGET_FILE:@TEST_TARGET@>")
# What runs the program: nothing, or the cross build's emulator (Wine, tests/windows/run-wine.sh).
set(emulator "@EMULATOR@")
set(suite_list "${CMAKE_CURRENT_LIST_DIR}/@TEST_TARGET@_suites.json")
# The list in JSON: the plain one quotes each row's parameter, which may hold any text. Named
# relative to the working folder, which a Windows program under Wine sees as well.
file(REMOVE "${suite_list}")
execute_process(COMMAND ${emulator} "${program}" --gtest_list_tests "--gtest_output=json:@TEST_TARGET@_suites.json"
                WORKING_DIRECTORY "${CMAKE_CURRENT_LIST_DIR}" OUTPUT_QUIET RESULT_VARIABLE result)
if(result EQUAL 0)
  file(READ "${suite_list}" json)
  string(JSON count ERROR_VARIABLE error LENGTH "${json}" testsuites)
endif()
if(NOT result EQUAL 0 OR error)
  # Not built, or it fails before any test runs: one entry, which fails the same way.
  add_test("@NAME_PREFIX@unlistable" ${emulator} "${program}" --gtest_list_tests)
  return()
endif()
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON suite GET "${json}" testsuites ${i} name)
  add_test("@NAME_PREFIX@${suite}" ${emulator} "${program}" "--gtest_filter=${suite}.*")
  set_tests_properties("@NAME_PREFIX@${suite}" PROPERTIES TIMEOUT @TIMEOUT@ @PROPERTIES@)
endforeach()
]==])

function(morvellan_gtest_suites TEST_TARGET NAME_PREFIX TIMEOUT)
  get_target_property(EMULATOR ${TEST_TARGET} CROSSCOMPILING_EMULATOR)
  if(NOT EMULATOR OR NOT CMAKE_CROSSCOMPILING)
    set(EMULATOR "")
  endif()
  # Further test properties, each value quoted as one argument.
  set(PROPERTIES "")
  foreach(_item IN LISTS ARGN)
    string(APPEND PROPERTIES " [==[${_item}]==]")
  endforeach()
  string(CONFIGURE "${_morvellan_gtest_suites_template}" content @ONLY)
  set(script "${CMAKE_CURRENT_BINARY_DIR}/${TEST_TARGET}_suites.cmake")
  file(GENERATE OUTPUT "${script}" CONTENT "${content}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
endfunction()
