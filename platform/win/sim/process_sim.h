// Controls of the simulated desktop's current directory, handles and started programs, for tests.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/win/windef.h"

namespace win_sim {

// The Windows path GetCurrentDirectoryW reports. Default "C:\Program Files\Orvel".
void SetCurrentDirectory(const std::wstring& windows_path);
// Makes GetCurrentDirectoryW/A fail with this error (0 restores success).
void SetCurrentDirectoryFailure(DWORD error);

// The next CreateProcessW fails with this error (0 included), without starting anything.
void FailNextProcessCreation(DWORD error);

struct StartedProcess {
  std::wstring application_name;             // as given
  std::optional<std::wstring> command_line;  // as given; none when the caller passed none
  // The command line the program was started with (what its GetCommandLineW gives): the one
  // given, or, when none was given, the application name (in quotes when it holds a blank, so
  // that it stays the program's own name).
  std::wstring program_command_line;
  std::vector<std::string> argv;  // what the host program received, argv[0] the host path
  std::string host_directory;     // where it started
  DWORD startup_info_size = 0;    // the cb field of the start-up record
  BOOL inherit_handles = FALSE;
  DWORD creation_flags = 0;
  pid_t pid = 0;
  bool exited = false;
  int exit_code = -1;  // the exit status once exited; 128 + signal when killed
};

// Every program started since the last reset, in order, as far as known now.
std::vector<StartedProcess> StartedProcesses();
// Waits (at most `timeout_ms`) until every started program has ended, reaping each; programs still
// running then are killed and reaped. True when all ended by themselves.
bool WaitForStartedProcesses(int timeout_ms);

// Handles open now (processes and threads).
int OpenHandleCount();
// Local memory from LocalAlloc (FormatMessageW included) not yet freed.
int OutstandingLocalMemory();

// Kills and reaps what is still running and forgets everything above. Call between tests.
void ResetProcesses();

}  // namespace win_sim
