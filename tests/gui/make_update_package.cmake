# cmake -P script of the fixture gui.update_package (see update_package.cmake): writes the
# 3.2.0 record, configures its build once, builds the client and packs it.

include("${SOURCE_DIR}/cmake/update_record.cmake")
write_update_record("${RECORD}" "${WORK_DIR}" "${SOURCE_DIR}" 3.2.0)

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
