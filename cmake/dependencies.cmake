# The third-party libraries, under names that don't depend on the backend:
#   dep::sodium, dep::brotlidec, dep::brotlienc, dep::icu   every backend
#   dep::archive                                              gtk (the Linux package's tarballs)
# On Linux they are the system's, found through pkg-config; the Windows build takes the static
# ones that scripts/build-windows-deps.sh cross-built into build/windows-deps/prefix.
find_package(Threads REQUIRED)

if(MORVELLAN_BACKEND STREQUAL "win32")
  set(_prefix "${MORVELLAN_WINDOWS_DEPS}/prefix")
  if(NOT EXISTS "${_prefix}/lib/libsodium.a")
    message(FATAL_ERROR "The Windows libraries are not built: run scripts/build-windows-deps.sh "
                        "(looked in ${_prefix})")
  endif()
  # name|compile definitions|libraries, in link order
  foreach(_dep
      "sodium|SODIUM_STATIC=1|sodium"
      "brotlidec||brotlidec-static:brotlicommon-static"
      "brotlienc||brotlienc-static:brotlicommon-static"
      # U_STATIC_IMPLEMENTATION: without it ICU's headers declare every function dllimport.
      "icu|U_STATIC_IMPLEMENTATION|sicuuc:sicudt")
    string(REPLACE "|" ";" _dep "${_dep}")
    list(GET _dep 0 _name)
    list(GET _dep 1 _definitions)
    list(GET _dep 2 _libraries)
    string(REPLACE ":" ";" _libraries "${_libraries}")
    set(_files)
    foreach(_lib IN LISTS _libraries)
      if(NOT EXISTS "${_prefix}/lib/lib${_lib}.a")
        message(FATAL_ERROR "${_prefix}/lib/lib${_lib}.a is missing: run scripts/build-windows-deps.sh")
      endif()
      list(APPEND _files "${_prefix}/lib/lib${_lib}.a")
    endforeach()
    add_library(dep::${_name} INTERFACE IMPORTED GLOBAL)
    set_target_properties(dep::${_name} PROPERTIES
      INTERFACE_INCLUDE_DIRECTORIES "${_prefix}/include"
      INTERFACE_COMPILE_DEFINITIONS "${_definitions}"
      INTERFACE_LINK_LIBRARIES "${_files}")
  endforeach()
  # nlohmann-json's package files and headers, copied into the prefix.
  find_package(nlohmann_json 3 REQUIRED)
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET GLOBAL libsodium)
  pkg_check_modules(ARCHIVE REQUIRED IMPORTED_TARGET GLOBAL libarchive)
  pkg_check_modules(BROTLI REQUIRED IMPORTED_TARGET GLOBAL libbrotlidec)
  pkg_check_modules(BROTLIENC REQUIRED IMPORTED_TARGET GLOBAL libbrotlienc)
  pkg_check_modules(ICU REQUIRED IMPORTED_TARGET GLOBAL icu-uc)
  find_package(nlohmann_json 3 REQUIRED)
  add_library(dep::sodium ALIAS PkgConfig::SODIUM)
  add_library(dep::archive ALIAS PkgConfig::ARCHIVE)
  add_library(dep::brotlidec ALIAS PkgConfig::BROTLI)
  add_library(dep::brotlienc ALIAS PkgConfig::BROTLIENC)
  add_library(dep::icu ALIAS PkgConfig::ICU)
endif()
