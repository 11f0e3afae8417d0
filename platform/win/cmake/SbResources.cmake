# sb_add_resources(TARGET SCRIPT file.sbrc [DEPENDS file-or-target...])
#   Compiles a resource script with sbrc into a C++ source that defines the
#   module's exported resource table (SbResourceData) and adds it to TARGET.
#   Files the script names are tracked: changing one rebuilds the table.
#   DEPENDS names what must be built first, such as the output of a custom
#   command that produces a blob the script names (a compiled dialog template).
#
# The script language, one statement per line; "#" starts a comment outside
# quotes; numbers are decimal or 0x hexadecimal; texts are in double quotes,
# UTF-8, with the escapes \n \t \r \0 \\ \" \xHH (a byte) \uXXXX \UXXXXXXXX;
# commas count as blanks.
#
#   language 0x0409            language of the resources that follow
#                              (default 0x0409, US English; 0 is neutral)
#   stringtable                a block of strings, each: ID "text"
#     5   "Sheetbond"          ID 0..65535, each once per language
#   end
#   blob TYPE NAME "file"      the file's bytes as they are (dialog templates,
#                              menus, type libraries, bitmaps); the file name
#                              is relative to the script's folder
#   text TYPE NAME "text"      the text's UTF-8 bytes, no terminator
#   cursor NAME "hand.cur"     a .cur file, split as Windows' resource
#                              compiler does: RT_GROUP_CURSOR NAME (the
#                              directory) and one RT_CURSOR per image (hot
#                              spot, then the image), numbered from 1
#   version                    the RT_VERSION record (VS_VERSION_INFO), once
#     fileversion 1,0,0,3      four numbers (also 1.0.0.3)
#     productversion 1,0,0,3   default: the file version
#     filetype dll             dll (default) or app
#     value "CompanyName" "Norvik"   StringFileInfo texts; FileVersion and
#                              ProductVersion are added from the numbers
#                              unless given
#     translation 0x0409 1200  language and code page (the default)
#   end
#
# TYPE is one of RT_CURSOR RT_BITMAP RT_ICON RT_MENU RT_DIALOG RT_STRING
# RT_FONTDIR RT_FONT RT_ACCELERATOR RT_RCDATA RT_MESSAGETABLE RT_GROUP_CURSOR
# RT_GROUP_ICON RT_VERSION RT_DLGINCLUDE RT_HTML RT_MANIFEST, a number, or a
# quoted name ("TYPELIB"). NAME is a number 1..65535 or a quoted name (names
# are matched ignoring case). A resource is unique by type, name and language.
# Errors name the line: "res.sbrc:12: string 4 is defined twice".
function(sb_add_resources target)
  cmake_parse_arguments(R "" "SCRIPT" "DEPENDS" ${ARGN})
  if(NOT R_SCRIPT)
    message(FATAL_ERROR "sb_add_resources(${target}): SCRIPT is required")
  endif()
  get_filename_component(script ${R_SCRIPT} ABSOLUTE)
  get_filename_component(stem ${script} NAME_WE)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_${stem}_resources.cpp)
  add_custom_command(
    OUTPUT ${out}
    COMMAND sbrc ${script} ${out} --depfile ${out}.d
    DEPENDS sbrc ${script} ${R_DEPENDS}
    DEPFILE ${out}.d
    COMMENT "Compiling resources ${stem}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
endfunction()
