# The engine's script layer (platform/cef/cef_v8.h) on real V8 from libnode.
add_library(orvel_cef_v8 STATIC
  sim/v8_context.cc
  sim/v8_engine.cc
  sim/renderer_pages.cc
  sim/v8_extension.cc
  sim/v8_value.cc
)
target_include_directories(orvel_cef_v8 PUBLIC "${CMAKE_SOURCE_DIR}")
target_link_libraries(orvel_cef_v8 PUBLIC orvel_cef PRIVATE orvel_v8 Boost::url)
# A renderer process runs its pages on V8: the engine's renderer role needs this library (the two
# static libraries refer to each other).
target_link_libraries(orvel_cef PUBLIC orvel_cef_v8)
# libnode is built without RTTI, so UBSan cannot check the dynamic types of V8's objects. V8 also
# calls inline library code (shared_ptr's control block) through the copy that the binary
# exports: the binaries that link V8 are compiled without the check, and sim/v8_engine.cc supplies
# an unchecked copy first.
if(ORVEL_SANITIZE MATCHES "undefined")
  target_compile_options(orvel_cef_v8 PUBLIC -fno-sanitize=vptr)
endif()
