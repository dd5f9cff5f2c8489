// The single-instance lock: an exclusive lock on "oc.lock" in the local application-data folder,
// held by the browser process for its whole life and dropped by the system when the process ends.
#pragma once

#include <memory>

namespace boost::interprocess {
class file_lock;
}

// Makes sure the lock file exists and is writable by everybody. Throws on file-system errors.
bool EnsureLockFile();

// Opens the lock file into `holder` (closing what it held) and tries to lock it without waiting.
// False only when another process holds the lock; any other failure is logged and reported as
// true, so start-up goes on without single-instance protection.
bool TryLockInstance(std::unique_ptr<boost::interprocess::file_lock>& holder);
