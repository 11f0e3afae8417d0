# sb_add_module(TARGET FILE_NAME name SOURCES ... [LIBS ...])
#   A module loaded at run time with LoadLibraryW: a shared object with the
#   exact file name given ("sbond17.arx", "sbond17res.dll", "hhctrl.ocx",
#   "winhlp32.exe"; no "lib" prefix, no added suffix), in the build's bin
#   folder beside the platform libraries. LIBS are linked privately; a module
#   that calls the Windows stand-in links sb_win. What a module may export
#   (DllMain, an ordinal table, its resources) is told in win/module.h.
function(sb_add_module target)
  cmake_parse_arguments(M "" "FILE_NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT M_FILE_NAME)
    message(FATAL_ERROR "sb_add_module(${target}): FILE_NAME is required")
  endif()
  add_library(${target} MODULE ${M_SOURCES})
  set_target_properties(${target} PROPERTIES
    PREFIX "" SUFFIX "" OUTPUT_NAME "${M_FILE_NAME}"
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  if(M_LIBS)
    target_link_libraries(${target} PRIVATE ${M_LIBS})
  endif()
  sb_module_compile_options(${target})
endfunction()

# GCC marks inline variables and template statics as unique symbols, and a
# shared object that defines one is never unmapped by dlclose: FreeLibrary
# would leave the module's statics alive for a later load. Code compiled into
# a module (also through an object library) takes this flag.
function(sb_module_compile_options target)
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-fno-gnu-unique>)
endfunction()
