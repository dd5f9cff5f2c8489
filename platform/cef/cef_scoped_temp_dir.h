// A temporary folder owned by this object: it and its content are deleted when the object goes.
#pragma once

#include "platform/cef/cef_string.h"

class CefScopedTempDir {
 public:
  CefScopedTempDir() = default;
  ~CefScopedTempDir();
  CefScopedTempDir(const CefScopedTempDir&) = delete;
  CefScopedTempDir& operator=(const CefScopedTempDir&) = delete;

  // Creates a new folder ("scoped_dir" and random characters) in the system's temporary folder.
  // False when one is held already or creation fails.
  bool CreateUniqueTempDir();
  bool CreateUniqueTempDirUnderPath(const CefString& base_path);
  // Takes an existing folder (created when missing).
  bool Set(const CefString& path);

  // Deletes the folder and its content; true when it is gone.
  bool Delete();
  // Gives up ownership without deleting; returns the path.
  CefString Take();

  CefString GetPath() const { return path_; }
  bool IsEmpty() const { return path_.empty(); }
  bool IsValid() const;

 private:
  CefString path_;
};
