# Reads the access-control rules (config/erisim.json) at configure time and generates the header
# that compiles the resolved table into the program: for every command the grants that allow it
# (and those that deny it), each with its origin kind and its window and web-view patterns.
# A rule that names an unknown permission, or that is malformed, fails the build.

include(${CMAKE_CURRENT_LIST_DIR}/json_oku.cmake)

function(_erisim_tur out json)
  string(JSON _tur ERROR_VARIABLE _hata TYPE "${json}" ${ARGN})
  if(_hata)
    set(_tur "YOK")
  endif()
  set(${out} "${_tur}" PARENT_SCOPE)
endfunction()

# The strings of a JSON array as a CMake list (the strings must not hold ';').
function(_erisim_metinler out json)
  _erisim_tur(_tur "${json}" ${ARGN})
  if(NOT _tur STREQUAL "ARRAY")
    message(FATAL_ERROR "Access-control rules ${MORVELLAN_ERISIM}: ${ARGN} must be an array of strings")
  endif()
  string(JSON _n LENGTH "${json}" ${ARGN})
  set(_liste "")
  if(_n GREATER 0)
    math(EXPR _son "${_n} - 1")
    foreach(_i RANGE ${_son})
      _erisim_tur(_ogetur "${json}" ${ARGN} ${_i})
      if(NOT _ogetur STREQUAL "STRING")
        message(FATAL_ERROR "Access-control rules ${MORVELLAN_ERISIM}: ${ARGN} must be an array of strings")
      endif()
      string(JSON _oge GET "${json}" ${ARGN} ${_i})
      if(_oge MATCHES ";" OR _oge STREQUAL "")
        message(FATAL_ERROR "Access-control rules ${MORVELLAN_ERISIM}: empty or invalid entry in ${ARGN}")
      endif()
      list(APPEND _liste "${_oge}")
    endforeach()
  endif()
  set(${out} "${_liste}" PARENT_SCOPE)
endfunction()

function(_erisim_cpp out text)
  set(${out} "R\"mverisim(${text})mverisim\"" PARENT_SCOPE)
endfunction()

function(_erisim_dizi out ad liste)
  set(_ogeler "")
  foreach(_o IN LISTS liste)
    _erisim_cpp(_c "${_o}")
    list(APPEND _ogeler "${_c}")
  endforeach()
  list(LENGTH liste _n)
  list(JOIN _ogeler ", " _ic)
  set(${out} "inline constexpr std::array<std::string_view, ${_n}> ${ad}{${_ic}};\n" PARENT_SCOPE)
endfunction()

function(morvellan_erisim_uret kurallar_yolu panel_kokeni out_dir)
  if(NOT EXISTS "${kurallar_yolu}")
    message(FATAL_ERROR "Access-control rules not found: ${kurallar_yolu}")
  endif()
  file(READ "${kurallar_yolu}" json)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${kurallar_yolu}")

  # Permission name -> "izin_verir" / "reddeder" command lists, from both manifests.
  set(izin_adlari "")
  foreach(bolum izinler kabuk_izinleri)
    _erisim_tur(_t "${json}" ${bolum})
    if(NOT _t STREQUAL "OBJECT")
      message(FATAL_ERROR "Access-control rules ${kurallar_yolu}: '${bolum}' must be an object")
    endif()
    string(JSON _n LENGTH "${json}" ${bolum})
    if(_n EQUAL 0)
      continue()
    endif()
    math(EXPR _son "${_n} - 1")
    foreach(_i RANGE ${_son})
      string(JSON _ad MEMBER "${json}" ${bolum} ${_i})
      if(NOT _ad MATCHES "^[a-z:-]+$")
        message(FATAL_ERROR "Access-control rules: permission name \"${_ad}\" is not valid")
      endif()
      if(_ad IN_LIST izin_adlari)
        message(FATAL_ERROR "Access-control rules: permission \"${_ad}\" is defined twice")
      endif()
      list(APPEND izin_adlari "${_ad}")
      string(MAKE_C_IDENTIFIER "${_ad}" _kimlik)
      foreach(_alan izin_verir reddeder)
        _erisim_tur(_at "${json}" ${bolum} ${_ad} ${_alan})
        set(_komutlar "")
        if(NOT _at STREQUAL "YOK")
          _erisim_metinler(_komutlar "${json}" ${bolum} ${_ad} ${_alan})
        endif()
        set(_izin_${_alan}_${_kimlik} "${_komutlar}")
      endforeach()
    endforeach()
  endforeach()

  _erisim_tur(_t "${json}" kurallar)
  if(NOT _t STREQUAL "ARRAY")
    message(FATAL_ERROR "Access-control rules ${kurallar_yolu}: 'kurallar' must be an array")
  endif()
  string(JSON kural_sayisi LENGTH "${json}" kurallar)

  set(diziler "")
  set(kayitlar "")
  set(kayit_sayisi 0)
  if(kural_sayisi GREATER 0)
    math(EXPR _son "${kural_sayisi} - 1")
    foreach(k RANGE ${_son})
      morvellan_json_oku(kural_adi "Access-control rules ${MORVELLAN_ERISIM}" "${json}" kurallar ${k} ad)
      _erisim_metinler(pencereler "${json}" kurallar ${k} pencereler)
      _erisim_metinler(gorunumler "${json}" kurallar ${k} gorunumler)
      if(NOT pencereler AND NOT gorunumler)
        message(FATAL_ERROR "Access-control rule \"${kural_adi}\" names no window and no web view")
      endif()
      _erisim_tur(_yt "${json}" kurallar ${k} yerel)
      if(_yt STREQUAL "BOOLEAN")
        string(JSON yerel GET "${json}" kurallar ${k} yerel)
      else()
        message(FATAL_ERROR "Access-control rule \"${kural_adi}\": 'yerel' must be true or false")
      endif()
      _erisim_metinler(uzaklar_ham "${json}" kurallar ${k} uzak)
      set(uzaklar "")
      foreach(u IN LISTS uzaklar_ham)
        string(REPLACE "{panel_kokeni}" "${panel_kokeni}" u "${u}")
        # The full pattern compiler runs at start; this only catches a rule that can't be one.
        if(NOT u MATCHES "^[a-z][a-z0-9+.-]*://[^/]+/")
          message(FATAL_ERROR "Access-control rule \"${kural_adi}\": \"${u}\" is not a URL pattern")
        endif()
        list(APPEND uzaklar "${u}")
      endforeach()
      _erisim_metinler(kural_izinleri "${json}" kurallar ${k} izinler)

      set(verilen "")
      set(reddedilen "")
      foreach(iz IN LISTS kural_izinleri)
        if(NOT iz IN_LIST izin_adlari)
          message(FATAL_ERROR "Access-control rule \"${kural_adi}\" names unknown permission \"${iz}\"")
        endif()
        string(MAKE_C_IDENTIFIER "${iz}" _kimlik)
        list(APPEND verilen ${_izin_izin_verir_${_kimlik}})
        list(APPEND reddedilen ${_izin_reddeder_${_kimlik}})
      endforeach()
      list(REMOVE_DUPLICATES verilen)
      list(REMOVE_DUPLICATES reddedilen)
      # A command both allowed and denied by one rule is denied.
      foreach(r IN LISTS reddedilen)
        list(REMOVE_ITEM verilen "${r}")
      endforeach()

      _erisim_dizi(_d "pencereler_${k}" "${pencereler}")
      string(APPEND diziler "${_d}")
      _erisim_dizi(_d "gorunumler_${k}" "${gorunumler}")
      string(APPEND diziler "${_d}")

      foreach(tur verilen reddedilen)
        if(tur STREQUAL "reddedilen")
          set(reddet true)
        else()
          set(reddet false)
        endif()
        foreach(komut IN LISTS ${tur})
          _erisim_cpp(komut_cpp "${komut}")
          if(yerel)
            string(APPEND kayitlar "    IzinKaydi{${komut_cpp}, ${reddet}, true, {}, pencereler_${k}, gorunumler_${k}},\n")
            math(EXPR kayit_sayisi "${kayit_sayisi} + 1")
          endif()
          foreach(u IN LISTS uzaklar)
            _erisim_cpp(u_cpp "${u}")
            string(APPEND kayitlar "    IzinKaydi{${komut_cpp}, ${reddet}, false, ${u_cpp}, pencereler_${k}, gorunumler_${k}},\n")
            math(EXPR kayit_sayisi "${kayit_sayisi} + 1")
          endforeach()
        endforeach()
      endforeach()
    endforeach()
  endif()

  file(CONFIGURE OUTPUT "${out_dir}/erisim_kaydi.hpp" CONTENT [=[
// Generated at configure time from the access-control rules; do not edit.
#pragma once

#include <array>
#include <span>
#include <string_view>

namespace morvellan::kayit::erisim {

// One grant of the resolved table: the command, whether it allows or denies it, the pages it
// covers (the program's local pages, or the remote URL pattern) and the windows and web views.
struct IzinKaydi {
  std::string_view komut;
  bool reddet;
  bool yerel;
  std::string_view uzak_desen;
  std::span<const std::string_view> pencereler;
  std::span<const std::string_view> gorunumler;
};

@diziler@
inline constexpr std::array<IzinKaydi, @kayit_sayisi@> izinler{{
@kayitlar@}};

}  // namespace morvellan::kayit::erisim
]=] @ONLY)
endfunction()
