# Cross build for Windows x64 with Debian's MinGW-w64 (the POSIX-threads flavour, which gives
# std::thread, std::mutex and friends). Third-party libraries come from build/windows-deps/prefix,
# built by scripts/build-windows-deps.sh; nothing of the Linux system's headers or libraries is
# ever on the search path.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${_triple}-windres)
set(CMAKE_AR ${_triple}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${_triple}-ranlib CACHE FILEPATH "")

# The folder the dependency script fills; a cache entry so try_compile projects see the same.
get_filename_component(_source_root "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(MORVELLAN_WINDOWS_DEPS "${_source_root}/build/windows-deps" CACHE PATH
    "Third-party libraries and the WebView2 SDK for the Windows build")
set(CMAKE_FIND_ROOT_PATH /usr/${_triple} "${MORVELLAN_WINDOWS_DEPS}/prefix")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

