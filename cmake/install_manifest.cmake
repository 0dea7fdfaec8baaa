# Run by `cmake --install` (and CPack) after every other install rule: writes
# share/morvellan/install-manifest, the list of every file, symlink and directory this install
# wrote below the prefix. The updater replaces a tree only when everything in it is listed there,
# so a prefix shared with other programs (/usr, ~/.local) is never swapped out.
#
# CMAKE_INSTALL_MANIFEST_FILES is the install script's own record of what it installed so far,
# as absolute paths under CMAKE_INSTALL_PREFIX, without DESTDIR (CPack installs through DESTDIR).

set(_prefix "${CMAKE_INSTALL_PREFIX}")
string(REGEX REPLACE "/+$" "" _prefix "${_prefix}")
set(_manifest_rel "share/morvellan/install-manifest")
set(_manifest "$ENV{DESTDIR}${_prefix}/${_manifest_rel}")

set(_entries "${_manifest_rel}")
foreach(_path IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
  string(FIND "${_path}" "${_prefix}/" _at)
  if(NOT _at EQUAL 0)
    # Installed outside the prefix (an absolute destination): not part of the tree the updater
    # swaps, so it does not belong in its list.
    continue()
  endif()
  string(LENGTH "${_prefix}/" _skip)
  string(SUBSTRING "${_path}" ${_skip} -1 _rel)
  string(REGEX REPLACE "/+" "/" _rel "${_rel}")
  if(_rel STREQUAL "" OR _rel MATCHES "(^|/)\\.\\.?(/|$)" OR _rel MATCHES "\n|\r")
    message(FATAL_ERROR "install manifest: cannot list the installed path '${_path}'")
  endif()
  list(APPEND _entries "${_rel}")
endforeach()

# Every directory on the way to each entry, so the list describes the whole tree.
set(_all "")
foreach(_rel IN LISTS _entries)
  list(APPEND _all "${_rel}")
  string(REGEX REPLACE "/[^/]*$" "" _dir "${_rel}")
  while(NOT _dir STREQUAL _rel)
    list(APPEND _all "${_dir}")
    set(_rel "${_dir}")
    string(REGEX REPLACE "/[^/]*$" "" _dir "${_rel}")
  endwhile()
endforeach()
list(REMOVE_DUPLICATES _all)
list(SORT _all COMPARE STRING)

string(REPLACE ";" "\n" _text "${_all}")
file(WRITE "${_manifest}" "morvellan install manifest 1\n${_text}\n")
message(STATUS "Installing: ${_manifest}")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${_prefix}/${_manifest_rel}")
