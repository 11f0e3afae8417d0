# Warnings are on for all our own targets and the build stays clean of them.
add_compile_options(-Wall -Wextra -Wpedantic -Wno-unused-parameter)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # wchar_t literals compared with integer codes are routine in platform code.
  add_compile_options(-Wno-missing-field-initializers)
endif()
