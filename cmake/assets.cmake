# Embedded assets: the pages of the front-end folder, filled in from the configuration record and
# compressed with Brotli at build time, and the product mark as PNG images, compiled into a target
# as byte arrays. Nothing of them is read from disk at run time.

find_program(MORVELLAN_BROTLI brotli REQUIRED)

# The pages of the front-end folder that the client serves (paths relative to that folder).
set(MORVELLAN_PAGES index.html failure.html)
# The product mark as the default window icon, smallest first.
set(MORVELLAN_EMBEDDED_ICONS
  "${PROJECT_SOURCE_DIR}/icons/32x32.png"
  "${PROJECT_SOURCE_DIR}/icons/128x128.png"
  "${PROJECT_SOURCE_DIR}/icons/128x128@2x.png")
# Where the filled-in pages are written (tests compare the embedded copy with them).
set(MORVELLAN_PAGE_DIR "${PROJECT_BINARY_DIR}/generated/ui")

function(morvellan_embed_assets target)
  set(generated_dir "${PROJECT_BINARY_DIR}/generated")

  # The page draws the mark inline from the one vector source of the mark: its inner elements go
  # into the page's own <svg class="isaret">.
  file(READ "${PROJECT_SOURCE_DIR}/icons/mark.svg" MORVELLAN_MARK)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/icons/mark.svg")
  string(REGEX REPLACE "^.*<svg[^>]*>(.*)</svg>.*$" "\\1" MORVELLAN_MARK "${MORVELLAN_MARK}")
  string(REGEX REPLACE "\n *" "" MORVELLAN_MARK "${MORVELLAN_MARK}")

  # The start page and the failure page look alike: their one style sheet goes into each page's
  # own <style>, indented as the page's, so that each page stays one document that needs no other
  # request to show.
  file(READ "${MORVELLAN_FRONTEND_DIR}/pages.css" MORVELLAN_PAGE_STYLE)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${MORVELLAN_FRONTEND_DIR}/pages.css")
  string(REGEX REPLACE "\n$" "" MORVELLAN_PAGE_STYLE "${MORVELLAN_PAGE_STYLE}")
  string(REGEX REPLACE "\n([^\n])" "\n  \\1" MORVELLAN_PAGE_STYLE "  ${MORVELLAN_PAGE_STYLE}")

  set(compressed)
  foreach(page IN LISTS MORVELLAN_PAGES)
    set(filled "${MORVELLAN_PAGE_DIR}/${page}")
    # @ONLY: the panel origin, the mark and the style are the only substitutions; ${...} in
    # scripts stays.
    configure_file("${MORVELLAN_FRONTEND_DIR}/${page}" "${filled}" @ONLY)
    add_custom_command(
      OUTPUT "${filled}.br"
      COMMAND "${MORVELLAN_BROTLI}" --best --force --no-copy-stat "--output=${filled}.br" "${filled}"
      DEPENDS "${filled}"
      COMMENT "Compressing ${page}"
      VERBATIM)
    list(APPEND compressed "${filled}.br")
  endforeach()

  string(REPLACE ";" "|" pages "${MORVELLAN_PAGES}")
  string(REPLACE ";" "|" icons "${MORVELLAN_EMBEDDED_ICONS}")
  add_custom_command(
    OUTPUT "${generated_dir}/embedded_assets.cpp"
    COMMAND "${CMAKE_COMMAND}" "-DOUTPUT_FILE=${generated_dir}/embedded_assets.cpp"
            "-DPAGE_DIR=${MORVELLAN_PAGE_DIR}" "-DPAGES=${pages}"
            "-DICONS=${icons}" -P "${PROJECT_SOURCE_DIR}/cmake/embed_assets.cmake"
    DEPENDS ${compressed} ${MORVELLAN_EMBEDDED_ICONS} "${PROJECT_SOURCE_DIR}/cmake/embed_assets.cmake"
    COMMENT "Embedding assets"
    VERBATIM)
  target_sources(${target} PRIVATE "${generated_dir}/embedded_assets.cpp")
endfunction()
