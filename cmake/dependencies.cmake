# Debian's packages, plus V8 from libnode extracted by scripts/setup.
find_package(Threads REQUIRED)
find_package(Boost 1.81.0 EXACT REQUIRED CONFIG COMPONENTS url filesystem locale)
find_package(jsoncpp REQUIRED CONFIG)
find_package(PkgConfig REQUIRED)
pkg_check_modules(LOG4CXX REQUIRED IMPORTED_TARGET liblog4cxx)

set(ORVEL_LIBNODE_ROOT "${ORVEL_DEPS_DIR}/libnode/usr")
find_path(ORVEL_V8_INCLUDE_DIR v8.h PATHS "${ORVEL_LIBNODE_ROOT}/include/node" NO_DEFAULT_PATH REQUIRED)
find_library(ORVEL_V8_LIBRARY NAMES node libnode.so.108
             PATHS "${ORVEL_LIBNODE_ROOT}/lib/x86_64-linux-gnu" NO_DEFAULT_PATH REQUIRED)
add_library(orvel_v8 INTERFACE)
# The extracted headers must be the only V8 headers on the path (the system's node/ folder holds
# another version); no V8 compile definitions (Debian builds without pointer compression).
target_include_directories(orvel_v8 SYSTEM INTERFACE "${ORVEL_V8_INCLUDE_DIR}")
target_link_libraries(orvel_v8 INTERFACE "${ORVEL_V8_LIBRARY}")
set(CMAKE_BUILD_RPATH "${ORVEL_LIBNODE_ROOT}/lib/x86_64-linux-gnu")

find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
