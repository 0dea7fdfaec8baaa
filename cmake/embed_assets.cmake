# Script mode (cmake -P): writes the C++ source that holds the embedded assets as byte arrays.
# CIKTI: the .cpp to write; SAYFA_KLASORU: folder of the pages and their .br files;
# SAYFALAR, SIMGELER: "|"-separated page paths (relative) and PNG files (absolute).

function(_byte_array out input_file)
  file(READ "${input_file}" hex HEX)
  string(REGEX REPLACE "(................................)" "\\1\n" hex "${hex}")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," hex "${hex}")
  set(${out} "${hex}" PARENT_SCOPE)
endfunction()

function(_media_type out path)
  string(REGEX MATCH "\\.[A-Za-z0-9]+$" ext "${path}")
  string(TOLOWER "${ext}" ext)
  if(ext STREQUAL ".html")
    set(mime_type "text/html; charset=utf-8")
  elseif(ext STREQUAL ".css")
    set(mime_type "text/css; charset=utf-8")
  elseif(ext STREQUAL ".js")
    set(mime_type "text/javascript; charset=utf-8")
  elseif(ext STREQUAL ".svg")
    set(mime_type "image/svg+xml")
  elseif(ext STREQUAL ".png")
    set(mime_type "image/png")
  else()
    message(FATAL_ERROR "No media type known for embedded page ${path}")
  endif()
  set(${out} "${mime_type}" PARENT_SCOPE)
endfunction()

string(REPLACE "|" ";" PAGES "${PAGES}")
string(REPLACE "|" ";" ICONS "${ICONS}")

set(body "// Generated at build time from the front-end folder and icons/; do not edit.
#include \"lib/embedded_assets.hpp\"

namespace morvellan {
namespace {
")
set(page_entries "")
set(i 0)
foreach(page IN LISTS PAGES)
  _byte_array(bytes "${PAGE_DIR}/${page}.br")
  _media_type(mime_type "${page}")
  string(APPEND body "// /${page}, Brotli\nconstexpr std::uint8_t page_${i}[] = {\n${bytes}\n};\n")
  string(APPEND page_entries "    {\"/${page}\", \"${mime_type}\", page_${i}},\n")
  math(EXPR i "${i} + 1")
endforeach()
set(icon_entries "")
set(i 0)
foreach(icon IN LISTS ICONS)
  _byte_array(bytes "${icon}")
  get_filename_component(name "${icon}" NAME)
  string(APPEND body "// ${name}\nconstexpr std::uint8_t icon_${i}[] = {\n${bytes}\n};\n")
  string(APPEND icon_entries "    icon_${i},\n")
  math(EXPR i "${i} + 1")
endforeach()

string(APPEND body "
constexpr platform::Asset pages[] = {
${page_entries}};
constexpr std::span<const std::uint8_t> icons[] = {
${icon_entries}};
}  // namespace

std::span<const platform::Asset> embedded_pages() { return pages; }
std::span<const std::span<const std::uint8_t>> embedded_icons() { return icons; }

}  // namespace morvellan
")

file(WRITE "${OUTPUT_FILE}" "${body}")
