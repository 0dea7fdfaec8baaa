# cmake -P script of the build step morvellan_update_installers (CMakeLists.txt): the installers
# the end-to-end update test installs and serves, made by the release's own installer script
#   morvellan-3.1.0-windows-x86_64-setup.exe   the test client as built (record version 3.1.0)
#   morvellan-3.2.0-windows-x86_64-setup.exe   the same sources built again from a copy of the
#                                              test record that says 3.2.0 (a build folder of its
#                                              own, configured once)
#   morvellan-3.2.0-windows-x86-setup.exe      that client in the installer built as a 32-bit
#                                              program (--target x86-unicode)
# Variables: SOURCE_DIR, RECORD, CLIENT (the test build's morvellan.exe), WORK_DIR, SCRIPT (the
# installer script), TOOLCHAIN, DEPS, GENERATOR, LAUNCHER (a compiler launcher, may be empty).
# It runs with every build: the second build is then a no-op unless a source changed, and an
# installer is made again only when something it is made from is newer.

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "failed (${result}): ${ARGN}")
  endif()
endfunction()

include("${SOURCE_DIR}/cmake/update_record.cmake")
write_update_record("${RECORD}" "${WORK_DIR}" "${SOURCE_DIR}" 3.2.0)

# The compiler cache finds what the test build compiled: the same sources and flags.
set(ENV{CCACHE_BASEDIR} "${SOURCE_DIR}")
set(ENV{CCACHE_NOHASHDIR} "1")
set(build "${WORK_DIR}/build-3.2.0")
if(NOT EXISTS "${build}/CMakeCache.txt")
  set(launcher_flags "")
  if(LAUNCHER)
    set(launcher_flags -DCMAKE_C_COMPILER_LAUNCHER=${LAUNCHER} -DCMAKE_CXX_COMPILER_LAUNCHER=${LAUNCHER})
  endif()
  run(${CMAKE_COMMAND} -S "${SOURCE_DIR}" -B "${build}" -G "${GENERATOR}" -DCMAKE_BUILD_TYPE=Release
           "-DCMAKE_C_FLAGS_RELEASE=-O2 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG"
           -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN} -DMORVELLAN_WINDOWS_DEPS=${DEPS} -DMORVELLAN_BACKEND=win32
           -DMORVELLAN_CONFIG=${WORK_DIR}/record.json -DMORVELLAN_TESTS=OFF ${launcher_flags})
endif()
run(${CMAKE_COMMAND} --build "${build}" --target morvellan)

# A client folder as the release script packs it: the program, the runtime's loader, its licence.
function(client_folder dir from)
  file(MAKE_DIRECTORY "${dir}")
  foreach(name morvellan.exe WebView2Loader.dll WebView2Loader.LICENSE.txt)
    file(COPY_FILE "${from}/${name}" "${dir}/${name}" ONLY_IF_DIFFERENT)
  endforeach()
endfunction()
get_filename_component(client_dir "${CLIENT}" DIRECTORY)
client_folder("${WORK_DIR}/client-3.1.0" "${client_dir}")
client_folder("${WORK_DIR}/client-3.2.0" "${build}/src")

set(out "${WORK_DIR}/installers")
get_filename_component(script_root "${SCRIPT}" DIRECTORY)
get_filename_component(script_root "${script_root}" DIRECTORY)
file(GLOB_RECURSE packaging "${script_root}/packaging/windows/*")
# installer NAME CLIENT_FOLDER_EXE SCRIPT_ARGUMENTS...
function(installer name client)
  set(target "${out}/${name}")
  if(EXISTS "${target}")
    set(stale FALSE)
    foreach(input "${client}" "${SCRIPT}" ${packaging})
      if("${input}" IS_NEWER_THAN "${target}")
        set(stale TRUE)
      endif()
    endforeach()
    if(NOT stale)
      return()
    endif()
  endif()
  file(REMOVE "${target}")
  run(bash "${SCRIPT}" --out "${out}" ${ARGN})
  if(NOT EXISTS "${target}")
    message(FATAL_ERROR "the installer script did not write ${target}")
  endif()
endfunction()
installer(morvellan-3.1.0-windows-x86_64-setup.exe "${CLIENT}"
          --client-dir "${WORK_DIR}/client-3.1.0" --version 3.1.0)
installer(morvellan-3.2.0-windows-x86_64-setup.exe "${build}/src/morvellan.exe"
          --client-dir "${WORK_DIR}/client-3.2.0" --version 3.2.0)
installer(morvellan-3.2.0-windows-x86-setup.exe "${build}/src/morvellan.exe"
          --client-dir "${WORK_DIR}/client-3.2.0" --version 3.2.0 --target x86-unicode)
