# cmake -P script of the fixture gui.update_package (see update_package.cmake): writes the
# 3.2.0 record, configures its build once, builds the client and packs it.

file(READ "${RECORD}" record)
get_filename_component(record_dir "${RECORD}" DIRECTORY)
string(JSON record SET "${record}" version "\"3.2.0\"")
# Paths in the record are relative to it; the copy lives elsewhere.
string(JSON certificate GET "${record}" testCertificate)
get_filename_component(certificate "${certificate}" ABSOLUTE BASE_DIR "${record_dir}")
string(JSON record SET "${record}" testCertificate "\"${certificate}\"")
string(JSON record SET "${record}" frontendDist "\"${SOURCE_DIR}/ui\"")

file(MAKE_DIRECTORY "${WORK_DIR}")
file(WRITE "${WORK_DIR}/record.json.new" "${record}\n")
# Rewritten only when it changed, so the build does not reconfigure every time.
file(COPY_FILE "${WORK_DIR}/record.json.new" "${WORK_DIR}/record.json" ONLY_IF_DIFFERENT)
file(REMOVE "${WORK_DIR}/record.json.new")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "failed (${result}): ${ARGN}")
  endif()
endfunction()

if(NOT EXISTS "${WORK_DIR}/build/CMakeCache.txt")
  run(${CMAKE_COMMAND} -S "${SOURCE_DIR}" -B "${WORK_DIR}/build" -G "${GENERATOR}"
           -DCMAKE_BUILD_TYPE=${BUILD_TYPE} -DMORVELLAN_CONFIG=${WORK_DIR}/record.json
           -DMORVELLAN_TESTS=OFF -DMORVELLAN_SANITIZE=${SANITIZE})
endif()
run(${CMAKE_COMMAND} --build "${WORK_DIR}/build" --target morvellan)
get_filename_component(cpack "${CMAKE_COMMAND}" DIRECTORY)
run("${cpack}/cpack" -G TGZ --config "${WORK_DIR}/build/CPackConfig.cmake" -B "${WORK_DIR}")
if(NOT EXISTS "${PACKAGE}")
  message(FATAL_ERROR "CPack did not write ${PACKAGE}")
endif()
