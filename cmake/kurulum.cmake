# Installation of the Linux client: the executable (everything it shows is compiled in), its desktop
# entry, the product mark in the hicolor icon theme and the AppStream metainfo, all named after the
# record's identifier so the desktop ties windows, launcher and software centre together.
include(GNUInstallDirs)

function(_xml_kacis out metin)
  string(REPLACE "&" "&amp;" metin "${metin}")
  string(REPLACE "<" "&lt;" metin "${metin}")
  string(REPLACE ">" "&gt;" metin "${metin}")
  set(${out} "${metin}" PARENT_SCOPE)
endfunction()

# Desktop entry values are one line each; a backslash starts an escape there.
function(_masaustu_kacis out metin)
  string(REPLACE "\\" "\\\\" metin "${metin}")
  string(REPLACE "\n" "\\n" metin "${metin}")
  set(${out} "${metin}" PARENT_SCOPE)
endfunction()

_masaustu_kacis(MORVELLAN_MASAUSTU_ADI "${MORVELLAN_URUN_ADI}")
_masaustu_kacis(MORVELLAN_MASAUSTU_ACIKLAMA "${MORVELLAN_ACIKLAMA}")
_xml_kacis(MORVELLAN_XML_ADI "${MORVELLAN_URUN_ADI}")
_xml_kacis(MORVELLAN_XML_ACIKLAMA "${MORVELLAN_ACIKLAMA}")
_xml_kacis(MORVELLAN_XML_YAZARLAR "${MORVELLAN_YAZARLAR}")
_xml_kacis(MORVELLAN_XML_WEB_SITESI "${MORVELLAN_WEB_SITESI}")

# AppStream requires a release date: the build's, or SOURCE_DATE_EPOCH's for reproducible builds.
string(TIMESTAMP MORVELLAN_SURUM_TARIHI "%Y-%m-%d" UTC)

set(MORVELLAN_MASAUSTU_DOSYASI "${PROJECT_BINARY_DIR}/packaging/${MORVELLAN_KIMLIK}.desktop")
set(MORVELLAN_METAINFO_DOSYASI "${PROJECT_BINARY_DIR}/packaging/${MORVELLAN_KIMLIK}.metainfo.xml")
configure_file("${PROJECT_SOURCE_DIR}/packaging/com.tessaro.morvellan.desktop.in" "${MORVELLAN_MASAUSTU_DOSYASI}" @ONLY)
configure_file("${PROJECT_SOURCE_DIR}/packaging/com.tessaro.morvellan.metainfo.xml.in" "${MORVELLAN_METAINFO_DOSYASI}"
               @ONLY)

install(TARGETS morvellan RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES "${MORVELLAN_MASAUSTU_DOSYASI}" DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES "${MORVELLAN_METAINFO_DOSYASI}" DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

set(_simge_klasoru "${CMAKE_INSTALL_DATADIR}/icons/hicolor")
foreach(_simge "32x32|32x32.png" "128x128|128x128.png" "256x256|128x128@2x.png")
  string(REPLACE "|" ";" _simge "${_simge}")
  list(GET _simge 0 _boyut)
  list(GET _simge 1 _dosya)
  install(FILES "${PROJECT_SOURCE_DIR}/icons/${_dosya}" DESTINATION "${_simge_klasoru}/${_boyut}/apps"
          RENAME "${MORVELLAN_KIMLIK}.png")
endforeach()
install(FILES "${PROJECT_SOURCE_DIR}/icons/mark.svg" DESTINATION "${_simge_klasoru}/scalable/apps"
        RENAME "${MORVELLAN_KIMLIK}.svg")

# The Linux update package: a .tar.gz of the install tree (bin/, share/ at its top), which the
# updater unpacks beside the running installation and swaps in (`cpack` in the build folder).
set(CPACK_GENERATOR TGZ)
set(CPACK_PACKAGE_VERSION "${MORVELLAN_SURUM}")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_PACKAGE_FILE_NAME "morvellan-${MORVELLAN_SURUM}-linux-${CMAKE_SYSTEM_PROCESSOR}")
include(CPack)
