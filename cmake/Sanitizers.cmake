# SB_SANITIZE=address,undefined or SB_SANITIZE=thread builds every target with
# those sanitizers; the test command runs a pass of each.
if(SB_SANITIZE)
  set(_sb_san "-fsanitize=${SB_SANITIZE}" -fno-omit-frame-pointer)
  if(SB_SANITIZE MATCHES "undefined")
    list(APPEND _sb_san -fno-sanitize-recover=undefined)
  endif()
  add_compile_options(${_sb_san})
  add_link_options(${_sb_san})
endif()
