# -Wall -Wextra everywhere; the build stays free of warnings on both targets.
add_compile_options(-Wall -Wextra)
if(SALVOR_WERROR)
  add_compile_options(-Werror)
endif()
