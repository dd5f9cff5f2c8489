# Reads cmake/folder_rules.txt with the include check's own parser (tests/layering/folder_rules.cc,
# built and run here by cmake/folder_rules_dump.cc): sets ORVEL_ALLOWED_<folder> (whole folders it
# may link) and ORVEL_MUTUAL_<a>_<b> (set for a pair that calls each other by design). A rules file
# the parser refuses stops the configuration with the parser's message.
set(ORVEL_FOLDER_RULES "${CMAKE_SOURCE_DIR}/cmake/folder_rules.txt")
set(orvel_rules_parser
  "${CMAKE_SOURCE_DIR}/cmake/folder_rules_dump.cc"
  "${CMAKE_SOURCE_DIR}/tests/layering/folder_rules.cc"
  "${CMAKE_SOURCE_DIR}/tests/layering/folder_rules.h")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  "${ORVEL_FOLDER_RULES}" ${orvel_rules_parser})
try_run(orvel_rules_run orvel_rules_compiled "${CMAKE_BINARY_DIR}/folder_rules_parser"
  SOURCES "${CMAKE_SOURCE_DIR}/cmake/folder_rules_dump.cc"
          "${CMAKE_SOURCE_DIR}/tests/layering/folder_rules.cc"
  CMAKE_FLAGS "-DINCLUDE_DIRECTORIES=${CMAKE_SOURCE_DIR}"
  CXX_STANDARD 20
  CXX_STANDARD_REQUIRED ON
  COMPILE_OUTPUT_VARIABLE orvel_rules_compile_output
  ARGS "${ORVEL_FOLDER_RULES}"
  RUN_OUTPUT_VARIABLE orvel_rules_code)
if(NOT orvel_rules_compiled)
  message(FATAL_ERROR "The folder rules parser does not build:\n${orvel_rules_compile_output}")
endif()
if(NOT orvel_rules_run EQUAL 0)
  message(FATAL_ERROR "cmake/folder_rules.txt: ${orvel_rules_code}")
endif()
cmake_language(EVAL CODE "${orvel_rules_code}")
