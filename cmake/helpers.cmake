# orvel_subsystem(NAME SOURCES ... [DEPS ...]): one folder of the system, compiled as the objects
# orvel_NAME_objects. The folders call each other freely, so they are linked as one: every folder's
# objects form the static library orvel_system (which tests link, under any folder's name
# orvel_NAME) and the shared application library. DEPS name outside libraries; a sibling folder
# named there (orvel_shell, ...) is dropped, since it is part of the same whole.
set(ORVEL_SUBSYSTEM_NAMES config shell client lockdown bridge hosting)
function(orvel_subsystem name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  set(deps)
  foreach(dep IN LISTS ARG_DEPS)
    string(REGEX REPLACE "^orvel_" "" bare "${dep}")
    if(NOT bare IN_LIST ORVEL_SUBSYSTEM_NAMES)
      list(APPEND deps ${dep})
    endif()
  endforeach()
  add_library(orvel_${name}_objects OBJECT ${ARG_SOURCES})
  target_include_directories(orvel_${name}_objects PUBLIC "${CMAKE_SOURCE_DIR}")
  target_link_libraries(orvel_${name}_objects PUBLIC ${deps})
  set_property(GLOBAL APPEND PROPERTY ORVEL_SUBSYSTEM_OBJECTS orvel_${name}_objects)
  set_property(GLOBAL APPEND PROPERTY ORVEL_SUBSYSTEM_DEPS ${deps})
  add_library(orvel_${name} INTERFACE)
  target_link_libraries(orvel_${name} INTERFACE orvel_system)
endfunction()

# After every folder: the static whole and the application library.
function(orvel_link_system)
  get_property(objects GLOBAL PROPERTY ORVEL_SUBSYSTEM_OBJECTS)
  get_property(deps GLOBAL PROPERTY ORVEL_SUBSYSTEM_DEPS)
  list(REMOVE_DUPLICATES deps)
  # A folder's headers may use any library another folder uses (json, log4cxx, V8, Boost).
  foreach(object IN LISTS objects)
    target_link_libraries(${object} PUBLIC ${deps})
  endforeach()
  add_library(orvel_system STATIC cmake/empty.cc)
  add_library(OrvelCorvane SHARED cmake/empty.cc)
  foreach(target orvel_system OrvelCorvane)
    foreach(object IN LISTS objects)
      target_sources(${target} PRIVATE $<TARGET_OBJECTS:${object}>)
    endforeach()
  endforeach()
  target_include_directories(orvel_system PUBLIC "${CMAKE_SOURCE_DIR}")
  target_link_libraries(orvel_system PUBLIC ${deps})
  # The engine and the desktop are not part of the application library: as libcef.dll and the
  # system's libraries on Windows, they come from the process that loads it (the bootstrap
  # executable in app/, which exports them).
  set(library_deps ${deps})
  list(REMOVE_ITEM library_deps orvel_cef orvel_cef_v8 orvel_win)
  target_link_libraries(OrvelCorvane PRIVATE ${library_deps})
endfunction()

# orvel_test(NAME SOURCES ... [DEPS ...] [OWN_MAIN] [LABELS ...]): one GoogleTest executable under CTest.
function(orvel_test name)
  cmake_parse_arguments(ARG "OWN_MAIN" "" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}")
  if(ARG_OWN_MAIN)
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock)
  else()
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  endif()
  if(ARG_LABELS)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT 120)
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
  endif()
  # Race tests (label "tsan") are built again under ThreadSanitizer by scripts/test.
  if("tsan" IN_LIST ARG_LABELS)
    add_dependencies(orvel_tsan_tests ${name})
  endif()
endfunction()

add_custom_target(orvel_tsan_tests)
