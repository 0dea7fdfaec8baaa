# The update tests install a real package of the test client at version 3.2.0: the same sources
# built again (in a build folder of its own) from a copy of the test record that says 3.2.0, and
# packed by CPack as a release is. It is made by a fixture test, so only runs that include the
# update tests pay for the second build; it takes both cores, so it runs alone. The tests sign it
# as a release is signed (README, "Releasing"): trusted comment "morvellan 3.2.0 linux-<arch>",
# the .minisig in base64 in the manifest (test_update.py, sign()).

set(MORVELLAN_UPDATE_PACKAGE_DIR "${PROJECT_BINARY_DIR}/update-package")
set(MORVELLAN_UPDATE_PACKAGE
    "${MORVELLAN_UPDATE_PACKAGE_DIR}/morvellan-3.2.0-linux-${CMAKE_SYSTEM_PROCESSOR}.tar.gz")

if(MORVELLAN_GUI_TESTS)
  add_test(NAME gui.update_package
           COMMAND ${CMAKE_COMMAND}
                   -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
                   -DRECORD=${MORVELLAN_CONFIG}
                   -DWORK_DIR=${MORVELLAN_UPDATE_PACKAGE_DIR}
                   -DPACKAGE=${MORVELLAN_UPDATE_PACKAGE}
                   -DGENERATOR=${CMAKE_GENERATOR}
                   -DBUILD_TYPE=${CMAKE_BUILD_TYPE}
                   -DSANITIZE=${MORVELLAN_SANITIZE}
                   -P ${CMAKE_CURRENT_SOURCE_DIR}/make_update_package.cmake)
  set_tests_properties(gui.update_package PROPERTIES
    LABELS "gui;update" TIMEOUT 3600 RUN_SERIAL ON FIXTURES_SETUP update_package)
endif()

morvellan_gui_test(update test_update.py LABELS update TIMEOUT 1200)
if(MORVELLAN_GUI_TESTS)
  set_property(TEST gui.update APPEND PROPERTY ENVIRONMENT
    "MORVELLAN_UPDATE_PACKAGE=${MORVELLAN_UPDATE_PACKAGE};MORVELLAN_BUILD_DIR=${PROJECT_BINARY_DIR}")
  set_tests_properties(gui.update PROPERTIES FIXTURES_REQUIRED update_package)
endif()
