# Writes OUTPUT, a source file defining the byte array NAME and NAME_size in namespace client
# from the bytes of INPUT. Run as: cmake -DINPUT=... -DOUTPUT=... -DNAME=... -DHEADER=... -P this.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
# One string literal piece per 32 bytes.
set(pieces "")
set(offset 0)
while(offset LESS hex_length)
  string(SUBSTRING "${hex}" ${offset} 64 chunk)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" chunk "${chunk}")
  string(APPEND pieces "\n    \"${chunk}\"")
  math(EXPR offset "${offset} + 64")
endwhile()
if(pieces STREQUAL "")
  set(pieces " \"\"")
endif()
get_filename_component(input_name "${INPUT}" NAME)
file(WRITE "${OUTPUT}"
"// Generated from ${input_name} by embed_script.cmake.
#include \"${HEADER}\"

namespace client {

const char ${NAME}[] =${pieces};
const size_t ${NAME}_size = ${size};

}  // namespace client
")
