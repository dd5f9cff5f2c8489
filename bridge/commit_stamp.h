// The commit the library was built from, read at build time (cmake/commit_stamp.cmake).
#pragma once

extern const char kClientCommitHash[];  // eight hexadecimal digits; "00000000" when unknown
