# Writes OUTPUT, a source file defining the char array NAME (with NAME_size) from the bytes of
# INPUT. Run with cmake -DINPUT=... -DOUTPUT=... -DNAME=... -DHEADER=... -P.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" escaped "${hex}")
string(REGEX REPLACE "([^\n]{128})" "\\1\"\n    \"" escaped "${escaped}")
get_filename_component(input_name "${INPUT}" NAME)
file(WRITE "${OUTPUT}"
"// Generated from ${input_name} by embed_page.cmake.
#include \"${HEADER}\"

const char ${NAME}[] =
    \"${escaped}\";
const size_t ${NAME}_size = ${size};
")
