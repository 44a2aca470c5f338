# SALVOR_SANITIZE: "" | "address" | "thread" (set by the presets).
set(SALVOR_SANITIZE "" CACHE STRING "Sanitizer build: address (with undefined) or thread")
if(SALVOR_SANITIZE STREQUAL "address")
  # Without the vptr check: the plug-in copies a posted record through its record class
  # (the binary interface), and a host's record is not an object of this program (its
  # table is the host's), which that check cannot tell from a bad cast.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize=vptr -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined -fno-sanitize=vptr)
elseif(SALVOR_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT SALVOR_SANITIZE STREQUAL "")
  message(FATAL_ERROR "Unknown SALVOR_SANITIZE value '${SALVOR_SANITIZE}'")
endif()
