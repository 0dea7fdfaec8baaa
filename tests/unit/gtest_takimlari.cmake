# One ctest entry per GoogleTest suite of a test program, for programs with many small
# parameterised rows: each entry runs its suite's tests in one process (--gtest_filter). The
# suites are listed from the program when ctest starts, so a new suite needs no edit here.
#
#   morvellan_gtest_takimlari(<target> <name prefix> <timeout in seconds>)

set(_morvellan_gtest_takimlari_sablonu [==[
set(program "$<TARGET_FILE:@HEDEF@>")
set(liste "${CMAKE_CURRENT_LIST_DIR}/@HEDEF@_takimlari.json")
# The list in JSON: the plain one quotes each row's parameter, which may hold any text.
execute_process(COMMAND "${program}" --gtest_list_tests "--gtest_output=json:${liste}"
                OUTPUT_QUIET RESULT_VARIABLE sonuc)
if(sonuc EQUAL 0)
  file(READ "${liste}" json)
  string(JSON sayi ERROR_VARIABLE hata LENGTH "${json}" testsuites)
endif()
if(NOT sonuc EQUAL 0 OR hata)
  # Not built, or it fails before any test runs: one entry, which fails the same way.
  add_test("@ON_EK@listelenemedi" "${program}" --gtest_list_tests)
  return()
endif()
math(EXPR son "${sayi} - 1")
foreach(i RANGE ${son})
  string(JSON takim GET "${json}" testsuites ${i} name)
  add_test("@ON_EK@${takim}" "${program}" "--gtest_filter=${takim}.*")
  set_tests_properties("@ON_EK@${takim}" PROPERTIES TIMEOUT @ZAMAN_ASIMI@)
endforeach()
]==])

function(morvellan_gtest_takimlari HEDEF ON_EK ZAMAN_ASIMI)
  string(CONFIGURE "${_morvellan_gtest_takimlari_sablonu}" icerik @ONLY)
  set(betik "${CMAKE_CURRENT_BINARY_DIR}/${HEDEF}_takimlari.cmake")
  file(GENERATE OUTPUT "${betik}" CONTENT "${icerik}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${betik}")
endfunction()
