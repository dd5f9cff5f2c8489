# The system's folders, lowest layer first. Each is one static library, orvel_NAME, linked with
# exactly the folders that cmake/folder_rules.txt lets it use, all of them below it; the application
# library holds them all.
set(ORVEL_SUBSYSTEM_NAMES common config shell lockdown bridge client hosting startup)
include(${CMAKE_CURRENT_LIST_DIR}/folder_rules.cmake)

# orvel_subsystem(NAME SOURCES ... [DEPS ...]): one folder of the system, the static library
# orvel_NAME. DEPS are outside libraries and the sibling folders (orvel_config, ...) it uses: the
# same folders as its line in the folder rules, no more and no fewer.
function(orvel_subsystem name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  set(deps)
  set(folders)
  set(outside)
  foreach(dep IN LISTS ARG_DEPS)
    string(REGEX REPLACE "^orvel_" "" bare "${dep}")
    if(bare IN_LIST ORVEL_SUBSYSTEM_NAMES)
      if(NOT bare IN_LIST ORVEL_ALLOWED_${name})
        message(FATAL_ERROR "${name}/ names ${dep} in its DEPS, but cmake/folder_rules.txt does "
                            "not let ${name} use ${bare}")
      endif()
      list(APPEND folders ${bare})
    else()
      list(APPEND outside ${dep})
    endif()
    list(APPEND deps ${dep})
  endforeach()
  foreach(allowed IN LISTS ORVEL_ALLOWED_${name})
    if(NOT allowed IN_LIST folders)
      message(FATAL_ERROR "cmake/folder_rules.txt lets ${name}/ use ${allowed}, but its DEPS do not "
                          "name orvel_${allowed}")
    endif()
  endforeach()
  add_library(orvel_${name}_objects OBJECT ${ARG_SOURCES})
  target_include_directories(orvel_${name}_objects PUBLIC "${CMAKE_SOURCE_DIR}")
  # Sibling folders are not linked to the objects (the application library takes every folder's
  # objects once); orvel_link_system adds their outside libraries instead.
  target_link_libraries(orvel_${name}_objects PUBLIC ${outside})
  set_property(GLOBAL PROPERTY ORVEL_FOLDER_OUTSIDE_${name} ${outside})
  add_library(orvel_${name} STATIC $<TARGET_OBJECTS:orvel_${name}_objects>)
  target_include_directories(orvel_${name} PUBLIC "${CMAKE_SOURCE_DIR}")
  target_link_libraries(orvel_${name} PUBLIC ${deps})
  set_property(GLOBAL APPEND PROPERTY ORVEL_SUBSYSTEM_OBJECTS orvel_${name}_objects)
  set_property(GLOBAL APPEND PROPERTY ORVEL_SUBSYSTEM_DEPS ${deps})
  set_property(GLOBAL PROPERTY ORVEL_FOLDER_USES_${name} ${folders})
endfunction()

# After every folder: checks that no folders use each other, and makes the application library
# (and orvel_system, every folder at once).
function(orvel_link_system)
  foreach(name IN LISTS ORVEL_SUBSYSTEM_NAMES)
    # The objects compile against the headers of every folder they reach, so they take those
    # folders' outside libraries (include paths, definitions).
    get_property(reach GLOBAL PROPERTY ORVEL_FOLDER_USES_${name})
    set(seen)
    while(reach)
      list(POP_FRONT reach other)
      if(other IN_LIST seen OR other STREQUAL name)
        continue()
      endif()
      list(APPEND seen ${other})
      get_property(other_outside GLOBAL PROPERTY ORVEL_FOLDER_OUTSIDE_${other})
      if(TARGET orvel_${name}_objects AND other_outside)
        target_link_libraries(orvel_${name}_objects PUBLIC ${other_outside})
      endif()
      get_property(other_uses GLOBAL PROPERTY ORVEL_FOLDER_USES_${other})
      list(APPEND reach ${other_uses})
    endwhile()
    get_property(uses GLOBAL PROPERTY ORVEL_FOLDER_USES_${name})
    foreach(other IN LISTS uses)
      get_property(back GLOBAL PROPERTY ORVEL_FOLDER_USES_${other})
      if(name IN_LIST back)
        message(FATAL_ERROR "${name}/ and ${other}/ use each other; the folders are layers: cut "
                            "one edge (a lower folder declares an interface, startup/ wires it)")
      endif()
    endforeach()
  endforeach()
  get_property(objects GLOBAL PROPERTY ORVEL_SUBSYSTEM_OBJECTS)
  get_property(deps GLOBAL PROPERTY ORVEL_SUBSYSTEM_DEPS)
  list(REMOVE_DUPLICATES deps)
  set(outside_deps)
  foreach(dep IN LISTS deps)
    string(REGEX REPLACE "^orvel_" "" bare "${dep}")
    if(NOT bare IN_LIST ORVEL_SUBSYSTEM_NAMES)
      list(APPEND outside_deps ${dep})
    endif()
  endforeach()
  add_library(orvel_system INTERFACE)
  add_library(OrvelCorvane SHARED cmake/empty.cc)
  foreach(object IN LISTS objects)
    string(REGEX REPLACE "_objects$" "" library "${object}")
    target_link_libraries(orvel_system INTERFACE ${library})
    target_sources(OrvelCorvane PRIVATE $<TARGET_OBJECTS:${object}>)
  endforeach()
  target_include_directories(OrvelCorvane PRIVATE "${CMAKE_SOURCE_DIR}")
  # The engine and the desktop are not part of the application library: as libcef.dll and the
  # system's libraries on Windows, they come from the process that loads it (the bootstrap
  # executable in app/, which exports them).
  set(library_deps ${outside_deps})
  list(REMOVE_ITEM library_deps orvel_cef orvel_cef_v8 orvel_win)
  target_link_libraries(OrvelCorvane PRIVATE ${library_deps})
endfunction()
# orvel_test(NAME SOURCES ... [DEPS ...] [OWN_MAIN] [OWN_PROCESSES] [LABELS ...]): one GoogleTest
# executable under CTest, listed twice: the whole executable as the test NAME.whole (label "whole"),
# its tests in the random order that ORVEL_SHUFFLE_SEED chooses, so that no test depends on another
# having run, or not, before it (scripts/test runs these); and each test as a CTest test of its own,
# in a process of its own, for running one by name. OWN_PROCESSES: every test already runs in a process of its own (a fresh process of the
# executable, tests/support/fresh_process.h, or the program started afresh), so the whole run gives
# each the isolation a process per test would, and the executable is listed only whole.
# Race tests (label "tsan") are built again under ThreadSanitizer by scripts/test, which runs them
# whole there (label "whole_tsan").
function(orvel_test name)
  cmake_parse_arguments(ARG "OWN_MAIN;OWN_PROCESSES" "" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}")
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GoogleTest's assertion macros are safe under a lone `if`; GCC's warning about them is noise.
    target_compile_options(${name} PRIVATE -Wno-dangling-else)
  endif()
  if(ARG_OWN_MAIN)
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock)
  else()
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  endif()
  if(NOT ARG_OWN_PROCESSES)
    # A safety net only: far above a normal run on a loaded two-core machine.
    set(properties TIMEOUT 600)
    if(ARG_LABELS)
      list(APPEND properties LABELS "${ARG_LABELS}")
    endif()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
  endif()
  set(whole_labels whole)
  if("tsan" IN_LIST ARG_LABELS)
    add_dependencies(orvel_tsan_tests ${name})
    list(APPEND whole_labels whole_tsan)
  endif()
  add_test(NAME ${name}.whole
    COMMAND sh -c "exec \"$0\" --gtest_shuffle --gtest_random_seed=\"\${ORVEL_SHUFFLE_SEED:-1}\""
            "$<TARGET_FILE:${name}>")
  # Started before the single tests (they are many and short), so that the long runs do not come
  # last; the limit is only a safety net.
  set_tests_properties(${name}.whole PROPERTIES LABELS "${whole_labels}" COST 1000 TIMEOUT 1800)
endfunction()

add_custom_target(orvel_tsan_tests)
