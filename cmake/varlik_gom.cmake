# Script mode (cmake -P): writes the C++ source that holds the embedded assets as byte arrays.
# CIKTI: the .cpp to write; SAYFA_KLASORU: folder of the pages and their .br files;
# SAYFALAR, SIMGELER: "|"-separated page paths (relative) and PNG files (absolute).

function(_bayt_dizisi out dosya)
  file(READ "${dosya}" hex HEX)
  string(REGEX REPLACE "(................................)" "\\1\n" hex "${hex}")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," hex "${hex}")
  set(${out} "${hex}" PARENT_SCOPE)
endfunction()

function(_medya_turu out yol)
  string(REGEX MATCH "\\.[A-Za-z0-9]+$" uzanti "${yol}")
  string(TOLOWER "${uzanti}" uzanti)
  if(uzanti STREQUAL ".html")
    set(tur "text/html; charset=utf-8")
  elseif(uzanti STREQUAL ".css")
    set(tur "text/css; charset=utf-8")
  elseif(uzanti STREQUAL ".js")
    set(tur "text/javascript; charset=utf-8")
  elseif(uzanti STREQUAL ".svg")
    set(tur "image/svg+xml")
  elseif(uzanti STREQUAL ".png")
    set(tur "image/png")
  else()
    message(FATAL_ERROR "No media type known for embedded page ${yol}")
  endif()
  set(${out} "${tur}" PARENT_SCOPE)
endfunction()

string(REPLACE "|" ";" SAYFALAR "${SAYFALAR}")
string(REPLACE "|" ";" SIMGELER "${SIMGELER}")

set(govde "// Generated at build time from the front-end folder and icons/; do not edit.
#include \"lib/gomulu_varliklar.hpp\"

namespace morvellan {
namespace {
")
set(sayfa_satirlari "")
set(i 0)
foreach(sayfa IN LISTS SAYFALAR)
  _bayt_dizisi(baytlar "${SAYFA_KLASORU}/${sayfa}.br")
  _medya_turu(tur "${sayfa}")
  string(APPEND govde "// /${sayfa}, Brotli\nconstexpr std::uint8_t sayfa_${i}[] = {\n${baytlar}\n};\n")
  string(APPEND sayfa_satirlari "    {\"/${sayfa}\", \"${tur}\", sayfa_${i}},\n")
  math(EXPR i "${i} + 1")
endforeach()
set(simge_satirlari "")
set(i 0)
foreach(simge IN LISTS SIMGELER)
  _bayt_dizisi(baytlar "${simge}")
  get_filename_component(ad "${simge}" NAME)
  string(APPEND govde "// ${ad}\nconstexpr std::uint8_t simge_${i}[] = {\n${baytlar}\n};\n")
  string(APPEND simge_satirlari "    simge_${i},\n")
  math(EXPR i "${i} + 1")
endforeach()

string(APPEND govde "
constexpr platform::Varlik sayfalar[] = {
${sayfa_satirlari}};
constexpr std::span<const std::uint8_t> simgeler[] = {
${simge_satirlari}};
}  // namespace

std::span<const platform::Varlik> gomulu_sayfalar() { return sayfalar; }
std::span<const std::span<const std::uint8_t>> gomulu_simgeler() { return simgeler; }

}  // namespace morvellan
")

file(WRITE "${CIKTI}" "${govde}")
