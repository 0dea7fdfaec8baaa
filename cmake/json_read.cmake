# Reading the JSON build inputs (configuration record, access-control rules) at configure time.
include_guard(GLOBAL)

# Sets `out` to the value at the JSON path given after `json`; a missing or invalid member fails
# the build with a message naming `kaynak` (the file the text came from).
function(morvellan_read_json out source json)
  string(JSON _value ERROR_VARIABLE _error GET "${json}" ${ARGN})
  if(_error)
    message(FATAL_ERROR "${source}: missing or invalid ${ARGN}: ${_error}")
  endif()
  set(${out} "${_value}" PARENT_SCOPE)
endfunction()
