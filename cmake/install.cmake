# Installation of the Linux client: the executable (everything it shows is compiled in), its desktop
# entry, the product mark in the hicolor icon theme and the AppStream metainfo, all named after the
# record's identifier so the desktop ties windows, launcher and software centre together.
include(GNUInstallDirs)

function(_xml_escape out text)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Desktop entry values are one line each; a backslash starts an escape there.
function(_desktop_escape out text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\n" "\\n" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

_desktop_escape(MORVELLAN_DESKTOP_NAME "${MORVELLAN_PRODUCT_NAME}")
_desktop_escape(MORVELLAN_DESKTOP_DESCRIPTION "${MORVELLAN_DESCRIPTION}")
_xml_escape(MORVELLAN_XML_NAME "${MORVELLAN_PRODUCT_NAME}")
_xml_escape(MORVELLAN_XML_DESCRIPTION "${MORVELLAN_DESCRIPTION}")
_xml_escape(MORVELLAN_XML_AUTHORS "${MORVELLAN_AUTHORS}")
_xml_escape(MORVELLAN_XML_WEBSITE "${MORVELLAN_WEBSITE}")

# AppStream requires a release date: the build's, or SOURCE_DATE_EPOCH's for reproducible builds.
string(TIMESTAMP MORVELLAN_RELEASE_DATE "%Y-%m-%d" UTC)

set(MORVELLAN_DESKTOP_FILE "${PROJECT_BINARY_DIR}/packaging/${MORVELLAN_APP_ID}.desktop")
set(MORVELLAN_METAINFO_FILE "${PROJECT_BINARY_DIR}/packaging/${MORVELLAN_APP_ID}.metainfo.xml")
configure_file("${PROJECT_SOURCE_DIR}/packaging/com.tessaro.morvellan.desktop.in" "${MORVELLAN_DESKTOP_FILE}" @ONLY)
configure_file("${PROJECT_SOURCE_DIR}/packaging/com.tessaro.morvellan.metainfo.xml.in" "${MORVELLAN_METAINFO_FILE}"
               @ONLY)

install(TARGETS morvellan RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES "${MORVELLAN_DESKTOP_FILE}" DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES "${MORVELLAN_METAINFO_FILE}" DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

set(_icon_dir "${CMAKE_INSTALL_DATADIR}/icons/hicolor")
foreach(_icon "32x32|32x32.png" "128x128|128x128.png" "256x256|128x128@2x.png")
  string(REPLACE "|" ";" _icon "${_icon}")
  list(GET _icon 0 _size)
  list(GET _icon 1 _file)
  install(FILES "${PROJECT_SOURCE_DIR}/icons/${_file}" DESTINATION "${_icon_dir}/${_size}/apps"
          RENAME "${MORVELLAN_APP_ID}.png")
endforeach()
install(FILES "${PROJECT_SOURCE_DIR}/icons/mark.svg" DESTINATION "${_icon_dir}/scalable/apps"
        RENAME "${MORVELLAN_APP_ID}.svg")

# --- Version file and install manifest ------------------------------------------------------------
# Every install (cmake --install, the update package, system packages) carries the version it holds
# and the list of everything it wrote; the updater reads both from the tree (bin/../share/morvellan).
# Fixed paths rather than CMAKE_INSTALL_DATADIR: the updater finds them from the executable's place.
set(MORVELLAN_VERSION_FILE "${PROJECT_BINARY_DIR}/packaging/version")
file(CONFIGURE OUTPUT "${MORVELLAN_VERSION_FILE}" CONTENT "${MORVELLAN_VERSION}\n")
install(FILES "${MORVELLAN_VERSION_FILE}" DESTINATION share/morvellan)

# The manifest is written by a script that must run after every other install rule, those of
# src/ (added before this file) and any added after this file in the top directory: a deferred
# call registers it when the top directory's processing ends. File-writing install rules should
# use file(INSTALL) (or install(FILES/PROGRAMS/DIRECTORY)), which the script's list records.
function(_morvellan_install_manifest_rule)
  install(SCRIPT "${PROJECT_SOURCE_DIR}/cmake/install_manifest.cmake" ALL_COMPONENTS)
endfunction()
cmake_language(DEFER DIRECTORY "${PROJECT_SOURCE_DIR}" CALL _morvellan_install_manifest_rule)

# The Linux update package: a .tar.gz of the install tree (bin/, share/ at its top), which the
# updater unpacks beside the running installation and swaps in (`cpack` in the build folder).
set(CPACK_GENERATOR TGZ)
set(CPACK_PACKAGE_VERSION "${MORVELLAN_VERSION}")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_PACKAGE_FILE_NAME "morvellan-${MORVELLAN_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR}")
include(CPack)

# --- Debian package ---------------------------------------------------------------------------
# scripts/make-deb.sh stages `cmake --install --prefix /usr` and adds these files, which belong to
# the package and not to the install tree (so neither the update package nor its install manifest
# has them): DEBIAN/control without the fields computed from the staged files (Architecture,
# Depends, Installed-Size), the copyright file, the changelog and the manual page.
file(READ "${MORVELLAN_CONFIG}" _deb_record)
morvellan_read_json(MORVELLAN_DEB_PACKAGE "Configuration record ${MORVELLAN_CONFIG}" "${_deb_record}" package name)
morvellan_read_json(_deb_email "Configuration record ${MORVELLAN_CONFIG}" "${_deb_record}" supportEmail)
set(MORVELLAN_DEB_MAINTAINER "${MORVELLAN_AUTHORS} <${_deb_email}>")
# Debian sorts 3.2.0~rc.1 before 3.2.0; a dash there would start the Debian revision.
string(REPLACE "-" "~" MORVELLAN_DEB_VERSION "${MORVELLAN_VERSION}")
set(MORVELLAN_DEB_VERSION "${MORVELLAN_DEB_VERSION}-1")
string(TIMESTAMP MORVELLAN_DEB_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
string(TIMESTAMP MORVELLAN_DEB_YEAR "%Y" UTC)
foreach(_deb_file control copyright changelog morvellan.1)
  configure_file("${PROJECT_SOURCE_DIR}/packaging/debian/${_deb_file}.in"
                 "${PROJECT_BINARY_DIR}/packaging/debian/${_deb_file}" @ONLY)
endforeach()
