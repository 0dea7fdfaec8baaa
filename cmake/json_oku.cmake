# Reading the JSON build inputs (configuration record, access-control rules) at configure time.
include_guard(GLOBAL)

# Sets `out` to the value at the JSON path given after `json`; a missing or invalid member fails
# the build with a message naming `kaynak` (the file the text came from).
function(morvellan_json_oku out kaynak json)
  string(JSON _deger ERROR_VARIABLE _hata GET "${json}" ${ARGN})
  if(_hata)
    message(FATAL_ERROR "${kaynak}: missing or invalid ${ARGN}: ${_hata}")
  endif()
  set(${out} "${_deger}" PARENT_SCOPE)
endfunction()
