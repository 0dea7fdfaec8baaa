# The Windows build (MORVELLAN_BACKEND win32, cross-built with cmake/toolchain-mingw64.cmake):
# what every target compiles with, the WebView2 SDK, and how its tests run (through Wine).

# Windows' headers in their Unicode, lean, Windows 10 form for every file that includes them.
add_compile_definitions(UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN _WIN32_WINNT=0x0A00 WINVER=0x0A00)
# MinGW's <time.h> gives localtime_r and gmtime_r (over localtime_s) only when asked; the value
# is the one winpthreads' <pthread.h> defines it to.
add_compile_definitions(_POSIX_THREAD_SAFE_FUNCTIONS=200112L)
# The GCC and winpthreads runtimes linked in: the executables need only Windows' own DLLs (and
# the client WebView2Loader.dll beside it).
add_link_options(-static)
# windres, for the executable's resources (cmake/windows_executable.cmake).
enable_language(RC)

# The WebView2 SDK, restored by scripts/build-windows-deps.sh. Only its header is compiled
# against: the backend loads WebView2Loader.dll at run time, which lies beside the executable
# with the package's licence.
set(MORVELLAN_WEBVIEW2_VERSION 1.0.2903.40)
set(MORVELLAN_WEBVIEW2_SDK
    "${MORVELLAN_WINDOWS_DEPS}/nuget/microsoft.web.webview2/${MORVELLAN_WEBVIEW2_VERSION}")
set(MORVELLAN_WEBVIEW2_LOADER "${MORVELLAN_WEBVIEW2_SDK}/build/native/x64/WebView2Loader.dll")
set(MORVELLAN_WEBVIEW2_LICENSE "${MORVELLAN_WEBVIEW2_SDK}/LICENSE.txt")
foreach(_file "${MORVELLAN_WEBVIEW2_SDK}/build/native/include/WebView2.h" "${MORVELLAN_WEBVIEW2_LOADER}"
              "${MORVELLAN_WEBVIEW2_LICENSE}")
  if(NOT EXISTS "${_file}")
    message(FATAL_ERROR "${_file} is missing: run scripts/build-windows-deps.sh")
  endif()
endforeach()
add_library(dep::webview2 INTERFACE IMPORTED GLOBAL)
# A system include folder: the SDK's header is not held to the project's warnings.
set_target_properties(dep::webview2 PROPERTIES
  INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${MORVELLAN_WEBVIEW2_SDK}/build/native/include"
  INTERFACE_INCLUDE_DIRECTORIES "${MORVELLAN_WEBVIEW2_SDK}/build/native/include")

# Test programs run under Wine, in a Wine prefix of this build folder's own.
set(MORVELLAN_WINE "${PROJECT_SOURCE_DIR}/tests/windows/run-wine.sh")
set(CMAKE_CROSSCOMPILING_EMULATOR "${MORVELLAN_WINE};--prefix;${PROJECT_BINARY_DIR}/wineprefix")
