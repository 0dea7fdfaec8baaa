# Embedded assets: the pages of the front-end folder, filled in from the configuration record and
# compressed with Brotli at build time, and the product mark as PNG images, compiled into a target
# as byte arrays. Nothing of them is read from disk at run time.

find_program(MORVELLAN_BROTLI brotli REQUIRED)

# The pages of the front-end folder that the client serves (paths relative to that folder).
set(MORVELLAN_SAYFALAR index.html)
# The product mark as the default window icon, smallest first.
set(MORVELLAN_GOMULU_SIMGELER
  "${PROJECT_SOURCE_DIR}/icons/32x32.png"
  "${PROJECT_SOURCE_DIR}/icons/128x128.png"
  "${PROJECT_SOURCE_DIR}/icons/128x128@2x.png")
# Where the filled-in pages are written (tests compare the embedded copy with them).
set(MORVELLAN_SAYFA_KLASORU "${PROJECT_BINARY_DIR}/generated/ui")

function(morvellan_varliklari_gom hedef)
  set(uretilen "${PROJECT_BINARY_DIR}/generated")

  # The page draws the mark inline from the one vector source of the mark: its inner elements go
  # into the page's own <svg class="isaret">.
  file(READ "${PROJECT_SOURCE_DIR}/icons/mark.svg" MORVELLAN_ISARET)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/icons/mark.svg")
  string(REGEX REPLACE "^.*<svg[^>]*>(.*)</svg>.*$" "\\1" MORVELLAN_ISARET "${MORVELLAN_ISARET}")
  string(REGEX REPLACE "\n *" "" MORVELLAN_ISARET "${MORVELLAN_ISARET}")

  set(sikistirilmis)
  foreach(sayfa IN LISTS MORVELLAN_SAYFALAR)
    set(dolu "${MORVELLAN_SAYFA_KLASORU}/${sayfa}")
    # @ONLY: the panel origin and the mark are the only substitutions; ${...} in scripts stays.
    configure_file("${MORVELLAN_ON_YUZ}/${sayfa}" "${dolu}" @ONLY)
    add_custom_command(
      OUTPUT "${dolu}.br"
      COMMAND "${MORVELLAN_BROTLI}" --best --force --no-copy-stat "--output=${dolu}.br" "${dolu}"
      DEPENDS "${dolu}"
      COMMENT "Compressing ${sayfa}"
      VERBATIM)
    list(APPEND sikistirilmis "${dolu}.br")
  endforeach()

  string(REPLACE ";" "|" sayfalar "${MORVELLAN_SAYFALAR}")
  string(REPLACE ";" "|" simgeler "${MORVELLAN_GOMULU_SIMGELER}")
  add_custom_command(
    OUTPUT "${uretilen}/gomulu_varliklar.cpp"
    COMMAND "${CMAKE_COMMAND}" "-DCIKTI=${uretilen}/gomulu_varliklar.cpp"
            "-DSAYFA_KLASORU=${MORVELLAN_SAYFA_KLASORU}" "-DSAYFALAR=${sayfalar}"
            "-DSIMGELER=${simgeler}" -P "${PROJECT_SOURCE_DIR}/cmake/varlik_gom.cmake"
    DEPENDS ${sikistirilmis} ${MORVELLAN_GOMULU_SIMGELER} "${PROJECT_SOURCE_DIR}/cmake/varlik_gom.cmake"
    COMMENT "Embedding assets"
    VERBATIM)
  target_sources(${hedef} PRIVATE "${uretilen}/gomulu_varliklar.cpp")
endfunction()
