/*
 * Creates the single-instance lock file and takes a non-blocking exclusive lock on it. When the
 * file cannot be used, start-up is allowed to go on without that protection.
 */
#include "config/instance_lock.h"

#include <exception>
#include <fstream>

#include <boost/filesystem/operations.hpp>
#include <boost/interprocess/sync/file_lock.hpp>

#include "config/config_file_paths.h"
#include "platform/cef/cef_logging.h"
#include "platform/win/host_path.h"

bool EnsureLockFile() {
  const boost::filesystem::path path = win_host::ToHostPath(GetLockFilePath());
  if (!boost::filesystem::exists(boost::filesystem::status(path))) {
    // Opening in append mode creates an empty file and never truncates an existing one.
    std::ofstream create(path.string(), std::ios::app);
  }
  // Opened to every user so that a process of another account can open and lock the same file.
  boost::filesystem::permissions(path, boost::filesystem::perms::all_all);
  return true;
}

bool TryLockInstance(std::unique_ptr<boost::interprocess::file_lock>& holder) {
  try {
    EnsureLockFile();
    holder.reset();  // close the handle held before, if any
    holder = std::make_unique<boost::interprocess::file_lock>(
        win_host::ToHostPath(GetLockFilePath()).c_str());
    return holder->try_lock();
  } catch (const std::exception& e) {
    LOG(ERROR) << "Could not use the lock file (" << GetLockFilePath()
               << "), going on without single-instance protection: " << e.what();
    // Any file-system or lock error counts as success, so the browser still starts.
    return true;
  }
}
