# Reads the access-control rules (config/access.json) at configure time and generates the header
# that compiles the resolved table into the program: for every command the grants that allow it
# (and those that deny it), each with its origin kind and its window and web-view patterns.
# A rule that names an unknown permission, or that is malformed, fails the build.

include(${CMAKE_CURRENT_LIST_DIR}/json_read.cmake)

function(_access_type out json)
  string(JSON _type ERROR_VARIABLE _error TYPE "${json}" ${ARGN})
  if(_error)
    set(_type "MISSING")
  endif()
  set(${out} "${_type}" PARENT_SCOPE)
endfunction()

# The strings of a JSON array as a CMake list (the strings must not hold ';').
function(_access_strings out json)
  _access_type(_type "${json}" ${ARGN})
  if(NOT _type STREQUAL "ARRAY")
    message(FATAL_ERROR "Access-control rules ${MORVELLAN_ACCESS}: ${ARGN} must be an array of strings")
  endif()
  string(JSON _n LENGTH "${json}" ${ARGN})
  set(_list "")
  if(_n GREATER 0)
    math(EXPR _last "${_n} - 1")
    foreach(_i RANGE ${_last})
      _access_type(_item_type "${json}" ${ARGN} ${_i})
      if(NOT _item_type STREQUAL "STRING")
        message(FATAL_ERROR "Access-control rules ${MORVELLAN_ACCESS}: ${ARGN} must be an array of strings")
      endif()
      string(JSON _item GET "${json}" ${ARGN} ${_i})
      if(_item MATCHES ";" OR _item STREQUAL "")
        message(FATAL_ERROR "Access-control rules ${MORVELLAN_ACCESS}: empty or invalid entry in ${ARGN}")
      endif()
      list(APPEND _list "${_item}")
    endforeach()
  endif()
  set(${out} "${_list}" PARENT_SCOPE)
endfunction()

function(_access_literal out text)
  set(${out} "R\"mvaccess(${text})mvaccess\"" PARENT_SCOPE)
endfunction()

function(_access_array out name items)
  set(_items "")
  foreach(_o IN LISTS items)
    _access_literal(_c "${_o}")
    list(APPEND _items "${_c}")
  endforeach()
  list(LENGTH items _n)
  list(JOIN _items ", " _inner)
  set(${out} "inline constexpr std::array<std::string_view, ${_n}> ${name}{${_inner}};\n" PARENT_SCOPE)
endfunction()

function(morvellan_generate_access rules_path panel_origin out_dir)
  if(NOT EXISTS "${rules_path}")
    message(FATAL_ERROR "Access-control rules not found: ${rules_path}")
  endif()
  file(READ "${rules_path}" json)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${rules_path}")

  # Permission name -> "izin_verir" / "reddeder" command lists, from both manifests.
  set(permission_names "")
  foreach(section izinler kabuk_izinleri)
    _access_type(_t "${json}" ${section})
    if(NOT _t STREQUAL "OBJECT")
      message(FATAL_ERROR "Access-control rules ${rules_path}: '${section}' must be an object")
    endif()
    string(JSON _n LENGTH "${json}" ${section})
    if(_n EQUAL 0)
      continue()
    endif()
    math(EXPR _last "${_n} - 1")
    foreach(_i RANGE ${_last})
      string(JSON _name MEMBER "${json}" ${section} ${_i})
      if(NOT _name MATCHES "^[a-z:-]+$")
        message(FATAL_ERROR "Access-control rules: permission name \"${_name}\" is not valid")
      endif()
      if(_name IN_LIST permission_names)
        message(FATAL_ERROR "Access-control rules: permission \"${_name}\" is defined twice")
      endif()
      list(APPEND permission_names "${_name}")
      string(MAKE_C_IDENTIFIER "${_name}" _id)
      foreach(_field izin_verir reddeder)
        _access_type(_at "${json}" ${section} ${_name} ${_field})
        set(_commands "")
        if(NOT _at STREQUAL "MISSING")
          _access_strings(_commands "${json}" ${section} ${_name} ${_field})
        endif()
        set(_perm_${_field}_${_id} "${_commands}")
      endforeach()
    endforeach()
  endforeach()

  _access_type(_t "${json}" kurallar)
  if(NOT _t STREQUAL "ARRAY")
    message(FATAL_ERROR "Access-control rules ${rules_path}: 'kurallar' must be an array")
  endif()
  string(JSON rule_count LENGTH "${json}" kurallar)

  set(arrays "")
  set(records "")
  set(record_count 0)
  if(rule_count GREATER 0)
    math(EXPR _last "${rule_count} - 1")
    foreach(k RANGE ${_last})
      morvellan_read_json(rule_name "Access-control rules ${MORVELLAN_ACCESS}" "${json}" kurallar ${k} ad)
      _access_strings(windows "${json}" kurallar ${k} pencereler)
      _access_strings(views "${json}" kurallar ${k} gorunumler)
      if(NOT windows AND NOT views)
        message(FATAL_ERROR "Access-control rule \"${rule_name}\" names no window and no web view")
      endif()
      _access_type(_local_type "${json}" kurallar ${k} yerel)
      if(_local_type STREQUAL "BOOLEAN")
        string(JSON local GET "${json}" kurallar ${k} yerel)
      else()
        message(FATAL_ERROR "Access-control rule \"${rule_name}\": 'yerel' must be true or false")
      endif()
      _access_strings(remotes_raw "${json}" kurallar ${k} uzak)
      set(remotes "")
      foreach(u IN LISTS remotes_raw)
        string(REPLACE "{panel_kokeni}" "${panel_origin}" u "${u}")
        # The full pattern compiler runs at start; this only catches a rule that can't be one.
        if(NOT u MATCHES "^[a-z][a-z0-9+.-]*://[^/]+/")
          message(FATAL_ERROR "Access-control rule \"${rule_name}\": \"${u}\" is not a URL pattern")
        endif()
        list(APPEND remotes "${u}")
      endforeach()
      _access_strings(rule_permissions "${json}" kurallar ${k} izinler)

      set(granted "")
      set(denied "")
      foreach(perm IN LISTS rule_permissions)
        if(NOT perm IN_LIST permission_names)
          message(FATAL_ERROR "Access-control rule \"${rule_name}\" names unknown permission \"${perm}\"")
        endif()
        string(MAKE_C_IDENTIFIER "${perm}" _id)
        list(APPEND granted ${_perm_izin_verir_${_id}})
        list(APPEND denied ${_perm_reddeder_${_id}})
      endforeach()
      list(REMOVE_DUPLICATES granted)
      list(REMOVE_DUPLICATES denied)
      # A command both allowed and denied by one rule is denied.
      foreach(r IN LISTS denied)
        list(REMOVE_ITEM granted "${r}")
      endforeach()

      _access_array(_d "windows_${k}" "${windows}")
      string(APPEND arrays "${_d}")
      _access_array(_d "views_${k}" "${views}")
      string(APPEND arrays "${_d}")

      foreach(kind granted denied)
        if(kind STREQUAL "denied")
          set(deny true)
        else()
          set(deny false)
        endif()
        foreach(command IN LISTS ${kind})
          _access_literal(command_cpp "${command}")
          if(local)
            string(APPEND records "    PermissionEntry{${command_cpp}, ${deny}, true, {}, windows_${k}, views_${k}},\n")
            math(EXPR record_count "${record_count} + 1")
          endif()
          foreach(u IN LISTS remotes)
            _access_literal(u_cpp "${u}")
            string(APPEND records "    PermissionEntry{${command_cpp}, ${deny}, false, ${u_cpp}, windows_${k}, views_${k}},\n")
            math(EXPR record_count "${record_count} + 1")
          endforeach()
        endforeach()
      endforeach()
    endforeach()
  endif()

  file(CONFIGURE OUTPUT "${out_dir}/access_record.hpp" CONTENT [=[
// Generated at configure time from the access-control rules; do not edit.
#pragma once

#include <array>
#include <span>
#include <string_view>

namespace morvellan::record::access {

// One grant of the resolved table: the command, whether it allows or denies it, the pages it
// covers (the program's local pages, or the remote URL pattern) and the windows and web views.
struct PermissionEntry {
  std::string_view command;
  bool deny;
  bool local;
  std::string_view remote_pattern;
  std::span<const std::string_view> windows;
  std::span<const std::string_view> views;
};

@arrays@
inline constexpr std::array<PermissionEntry, @record_count@> grants{{
@records@}};

}  // namespace morvellan::record::access
]=] @ONLY)
endfunction()
