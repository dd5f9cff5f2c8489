// The engine version a bootstrap executable was built against; the engine's library compares it
// with its own when it is loaded.
#pragma once

#include <cstddef>

typedef struct _cef_version_info_t {
  size_t size;
  int cef_version_major;
  int cef_version_minor;
  int cef_version_patch;
  int cef_commit_number;
  int chrome_version_major;
  int chrome_version_minor;
  int chrome_version_build;
  int chrome_version_patch;
} cef_version_info_t;

// The version of this engine.
constexpr int kCefVersionMajor = 138;
