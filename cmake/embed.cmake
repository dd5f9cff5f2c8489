# Files compiled into the library as bytes (pages, the page script).
#
# Included by the build, it defines orvel_embed(<out_var> INPUT file NAME symbol HEADER header
# [NAMESPACE ns] COMMENT text): a build rule that writes <binary dir>/<symbol>.cc, defining
# `const char symbol[]` (the bytes and a terminating zero) and `const size_t symbol_size`, declared
# in HEADER; <out_var> is that source, for the folder's SOURCES.
#
# Run as a script (cmake -DINPUT=... -DOUTPUT=... -DNAME=... -DHEADER=... [-DNAMESPACE=...] -P), it
# writes that source.
if(CMAKE_SCRIPT_MODE_FILE)
  file(READ "${INPUT}" hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  # Every byte escaped (so no escape runs into the next character), 32 bytes per literal piece.
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" escaped "${hex}")
  string(REGEX REPLACE "([^\n]{128})" "\\1\"\n    \"" escaped "${escaped}")
  get_filename_component(input_name "${INPUT}" NAME)
  set(open "")
  set(close "")
  if(NAMESPACE)
    set(open "\nnamespace ${NAMESPACE} {\n")
    set(close "\n}  // namespace ${NAMESPACE}\n")
  endif()
  file(WRITE "${OUTPUT}"
"// Generated from ${input_name} by cmake/embed.cmake.
#include \"${HEADER}\"
${open}
const char ${NAME}[] =
    \"${escaped}\";
const size_t ${NAME}_size = ${size};
${close}")
  return()
endif()

set(ORVEL_EMBED_SCRIPT "${CMAKE_CURRENT_LIST_FILE}")

function(orvel_embed out_var)
  cmake_parse_arguments(ARG "" "INPUT;NAME;HEADER;NAMESPACE;COMMENT" "" ${ARGN})
  set(output "${CMAKE_CURRENT_BINARY_DIR}/${ARG_NAME}.cc")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND "${CMAKE_COMMAND}" "-DINPUT=${ARG_INPUT}" "-DOUTPUT=${output}" "-DNAME=${ARG_NAME}"
            "-DHEADER=${ARG_HEADER}" "-DNAMESPACE=${ARG_NAMESPACE}" -P "${ORVEL_EMBED_SCRIPT}"
    DEPENDS "${ARG_INPUT}" "${ORVEL_EMBED_SCRIPT}"
    COMMENT "${ARG_COMMENT}"
  )
  set(${out_var} "${output}" PARENT_SCOPE)
endfunction()
