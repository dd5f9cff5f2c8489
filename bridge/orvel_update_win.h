// Starting the separate updater program when the page reports that the client is out of date.
#pragma once

#include <string>

// Result codes of an update request.
enum UpdaterResult {
  UPDATER_STARTED = 0,
  UPDATER_DOWNLOAD_FAILED = 1,
  UPDATER_DOWNLOAD_INCOMPLETE = 2,
  UPDATER_PROCESS_FAILED = 3,
};

class Updater {
 public:
  virtual ~Updater() = default;
  // Starts an update from the configuration file at `url`; returns an UpdaterResult.
  virtual int Update(const std::string& url) = 0;
  virtual int Run() = 0;
};

class UpdaterWin : public Updater {
 public:
  UpdaterWin() = default;

  int Update(const std::string& url) override;
  // The updater's own work is not part of this program.
  int Run() override { return UPDATER_PROCESS_FAILED; }
};

// The process-wide updater: made on first use, never deleted.
Updater* GetUpdater();

// True for an absolute http or https address without blanks, quotes, control characters or other
// bytes outside printable ASCII: the only addresses handed to the updater.
bool IsAcceptableUpdaterUrl(const std::string& url);

// Starts "updater.exe" from the executable's folder (never from the current directory) with the
// address, or without a command line when the address is empty; returns UPDATER_STARTED or UPDATER_PROCESS_FAILED. Does not wait for the updater.
int LaunchUpdater(const std::string& url);
