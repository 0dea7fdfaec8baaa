# Compiler flags shared by every target of the project.
add_library(morvellan_warnings INTERFACE)
target_compile_options(morvellan_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow=local
                       -Wno-missing-field-initializers)
if(MORVELLAN_WERROR)
  target_compile_options(morvellan_warnings INTERFACE -Werror)
endif()
if(MORVELLAN_SANITIZE)
  # UBSan only prints and goes on by default: a finding must fail the run that hit it.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined)
endif()
