# The Windows executable: a 64-bit console program (the console is where a fatal report shows)
# with the resources compiled from packaging/windows/morvellan.rc.in, and the WebView2 loader
# with its licence copied beside it.

# The version record: the record's version text as the strings, its three numbers (and a zero)
# as the numeric version. The legal notice's year is the build's (SOURCE_DATE_EPOCH's when set).
string(REGEX MATCH "^([0-9]+)\\.([0-9]+)\\.([0-9]+)" _ "${MORVELLAN_VERSION}")
set(MORVELLAN_RC_VERSION_NUMBERS "${CMAKE_MATCH_1},${CMAKE_MATCH_2},${CMAKE_MATCH_3},0")
set(MORVELLAN_RC_VERSION "${MORVELLAN_VERSION}")
set(MORVELLAN_RC_PRODUCT "${MORVELLAN_PRODUCT_NAME}")
set(MORVELLAN_RC_COMPANY "${MORVELLAN_AUTHORS}")
string(TIMESTAMP MORVELLAN_RC_YEAR "%Y" UTC)
set(MORVELLAN_RC_ICON "${PROJECT_SOURCE_DIR}/icons/icon.ico")
set(MORVELLAN_RC_MANIFEST "${PROJECT_SOURCE_DIR}/packaging/windows/morvellan.manifest")
foreach(_value MORVELLAN_RC_VERSION MORVELLAN_RC_PRODUCT MORVELLAN_RC_COMPANY)
  if("${${_value}}" MATCHES "[\"\\\\]")
    message(FATAL_ERROR "Configuration record: ${_value} holds a quote or a backslash")
  endif()
endforeach()

set(MORVELLAN_RC_FILE "${PROJECT_BINARY_DIR}/packaging/windows/morvellan.rc")
configure_file("${PROJECT_SOURCE_DIR}/packaging/windows/morvellan.rc.in" "${MORVELLAN_RC_FILE}" @ONLY)
set_source_files_properties("${MORVELLAN_RC_FILE}" PROPERTIES
  OBJECT_DEPENDS "${MORVELLAN_RC_ICON};${MORVELLAN_RC_MANIFEST}")

function(morvellan_windows_executable target)
  target_sources(${target} PRIVATE "${MORVELLAN_RC_FILE}")
  # Console subsystem, stated although it is MinGW's default.
  target_link_options(${target} PRIVATE -mconsole)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different "${MORVELLAN_WEBVIEW2_LOADER}" "$<TARGET_FILE_DIR:${target}>/WebView2Loader.dll"
    COMMAND ${CMAKE_COMMAND} -E copy_if_different "${MORVELLAN_WEBVIEW2_LICENSE}" "$<TARGET_FILE_DIR:${target}>/WebView2Loader.LICENSE.txt"
    VERBATIM)
endfunction()
