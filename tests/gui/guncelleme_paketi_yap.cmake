# cmake -P script of the fixture gui.guncelleme_paketi (see guncelleme_paketi.cmake): writes the
# 3.2.0 record, configures its build once, builds the client and packs it.

file(READ "${KAYIT}" kayit)
get_filename_component(kayit_klasoru "${KAYIT}" DIRECTORY)
string(JSON kayit SET "${kayit}" version "\"3.2.0\"")
# Paths in the record are relative to it; the copy lives elsewhere.
string(JSON sertifika GET "${kayit}" testCertificate)
get_filename_component(sertifika "${sertifika}" ABSOLUTE BASE_DIR "${kayit_klasoru}")
string(JSON kayit SET "${kayit}" testCertificate "\"${sertifika}\"")
string(JSON kayit SET "${kayit}" frontendDist "\"${KAYNAK}/ui\"")

file(MAKE_DIRECTORY "${KLASOR}")
file(WRITE "${KLASOR}/kayit.json.yeni" "${kayit}\n")
# Rewritten only when it changed, so the build does not reconfigure every time.
file(COPY_FILE "${KLASOR}/kayit.json.yeni" "${KLASOR}/kayit.json" ONLY_IF_DIFFERENT)
file(REMOVE "${KLASOR}/kayit.json.yeni")

function(calistir)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE sonuc)
  if(NOT sonuc EQUAL 0)
    message(FATAL_ERROR "failed (${sonuc}): ${ARGN}")
  endif()
endfunction()

if(NOT EXISTS "${KLASOR}/yapi/CMakeCache.txt")
  calistir(${CMAKE_COMMAND} -S "${KAYNAK}" -B "${KLASOR}/yapi" -G "${URETECI}"
           -DCMAKE_BUILD_TYPE=${YAPI_TURU} -DMORVELLAN_CONFIG=${KLASOR}/kayit.json
           -DMORVELLAN_TESTS=OFF -DMORVELLAN_SANITIZE=${SANITIZE})
endif()
calistir(${CMAKE_COMMAND} --build "${KLASOR}/yapi" --target morvellan)
get_filename_component(cpack "${CMAKE_COMMAND}" DIRECTORY)
calistir("${cpack}/cpack" -G TGZ --config "${KLASOR}/yapi/CPackConfig.cmake" -B "${KLASOR}")
if(NOT EXISTS "${PAKET}")
  message(FATAL_ERROR "CPack did not write ${PAKET}")
endif()
