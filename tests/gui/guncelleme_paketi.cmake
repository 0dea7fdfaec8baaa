# The update tests install a real package of the test client at version 3.2.0: the same sources
# built again (in a build folder of its own) from a copy of the test record that says 3.2.0, and
# packed by CPack as a release is. It is made by a fixture test, so only runs that include the
# update tests pay for the second build; it takes both cores, so it runs alone.

set(MORVELLAN_GUNCELLEME_PAKETI_KLASORU "${PROJECT_BINARY_DIR}/guncelleme-paketi")
set(MORVELLAN_GUNCELLEME_PAKETI
    "${MORVELLAN_GUNCELLEME_PAKETI_KLASORU}/morvellan-3.2.0-linux-${CMAKE_SYSTEM_PROCESSOR}.tar.gz")

if(MORVELLAN_GUI_TESTLERI)
  add_test(NAME gui.guncelleme_paketi
           COMMAND ${CMAKE_COMMAND}
                   -DKAYNAK=${PROJECT_SOURCE_DIR}
                   -DKAYIT=${MORVELLAN_CONFIG}
                   -DKLASOR=${MORVELLAN_GUNCELLEME_PAKETI_KLASORU}
                   -DPAKET=${MORVELLAN_GUNCELLEME_PAKETI}
                   -DURETECI=${CMAKE_GENERATOR}
                   -DYAPI_TURU=${CMAKE_BUILD_TYPE}
                   -DSANITIZE=${MORVELLAN_SANITIZE}
                   -P ${CMAKE_CURRENT_SOURCE_DIR}/guncelleme_paketi_yap.cmake)
  set_tests_properties(gui.guncelleme_paketi PROPERTIES
    LABELS "gui;guncelleme" TIMEOUT 3600 RUN_SERIAL ON FIXTURES_SETUP guncelleme_paketi)
endif()

morvellan_gui_testi(guncelleme test_guncelleme.py ETIKETLER guncelleme ZAMAN_ASIMI 1200)
if(MORVELLAN_GUI_TESTLERI)
  set_property(TEST gui.guncelleme APPEND PROPERTY ENVIRONMENT
    "MORVELLAN_GUNCELLEME_PAKETI=${MORVELLAN_GUNCELLEME_PAKETI};MORVELLAN_YAPI_KLASORU=${PROJECT_BINARY_DIR}")
  set_tests_properties(gui.guncelleme PROPERTIES FIXTURES_REQUIRED guncelleme_paketi)
endif()
