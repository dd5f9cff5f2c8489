// Program starts of the simulated desktop: real host processes through posix_spawn, with handles,
// the current directory and reaping.
#include <errno.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "platform/win/errhandlingapi.h"
#include "platform/win/handleapi.h"
#include "platform/win/host_path.h"
#include "platform/win/process_launch.h"
#include "platform/win/processenv.h"
#include "platform/win/sim/command_line_split.h"
#include "platform/win/sim/process_sim.h"
#include "platform/win/sim/process_table_internal.h"
#include "platform/win/sim/sim_internal.h"
#include "platform/win/winerror.h"

// Children get the host's environment through this, because CreateProcessW turns away any
// caller-given environment block.
extern char** environ;

namespace {

// ErrorFromErrno falls back to kErrorGenFailure for any errno it does not map.
constexpr DWORD kErrorGenFailure = 31;
constexpr DWORD kErrorBadExeFormat = 193;
// GetCurrentDirectory reports this path, and programs started without a current_directory start in
// its host directory; ResetProcesses restores it.
constexpr wchar_t kDefaultCurrentDirectory[] = L"C:\\Program Files\\Orvel";

// One mutex guards every global below; functions named ...Locked expect the caller to hold it.
std::mutex g_mutex;
std::wstring g_current_directory = kDefaultCurrentDirectory;
// Non-zero: both GetCurrentDirectory variants fail with this error until it is set back to 0.
DWORD g_current_directory_failure = 0;
// One-shot: the next CreateProcessW consumes it and fails with g_fail_next_error.
bool g_fail_next = false;
DWORD g_fail_next_error = 0;
// Records stay after their program exits, in start order; only ResetProcesses clears them.
std::vector<win_sim::StartedProcess> g_started;
// Query handles from NewProcessQueryHandle are kept here too, with the process id as the value.
std::map<HANDLE, pid_t> g_handles;  // open process and thread handles
// Steps by 4, so the first two handles are 0x1000 and 0x1004; ResetProcesses does not rewind it,
// so values keep growing across resets.
uintptr_t g_next_handle = 0x1000;

// Every call yields a new value, so the process and thread handles of one start differ but map to
// the same pid.
HANDLE NewHandleLocked(pid_t pid) {
  HANDLE handle = reinterpret_cast<HANDLE>(g_next_handle);
  g_next_handle += 4;
  g_handles[handle] = pid;
  return handle;
}

// Records the exit of every started program that has ended, so none stays a zombie.
void ReapLocked() {
  // WNOHANG keeps this from blocking; once a pid is marked exited, it is skipped and never waited
  // on again.
  for (auto& process : g_started) {
    if (process.exited || process.pid <= 0) continue;
    int status = 0;
    if (::waitpid(process.pid, &status, WNOHANG) == process.pid) {
      process.exited = true;
      // A normal exit keeps its status; death by a signal becomes 128 plus the signal, e.g.
      // SIGKILL (9) gives 137.
      process.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
  }
}

// posix_spawn reports its error as a return value, which this maps to a Windows error code.
DWORD ErrorFromErrno(int error) {
  switch (error) {
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
      return ERROR_ACCESS_DENIED;
    case ENOEXEC:
      return kErrorBadExeFormat;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    default:
      return kErrorGenFailure;
  }
}

// Windows' answer for a program path that does not name a startable file.
DWORD CheckProgram(const std::filesystem::path& program) {
  // The error_code overloads make filesystem errors count as false instead of throwing.
  std::error_code ec;
  // The parent is checked first, so a program in a missing folder gives ERROR_PATH_NOT_FOUND
  // rather than ERROR_FILE_NOT_FOUND.
  if (!std::filesystem::is_directory(program.parent_path(), ec)) return ERROR_PATH_NOT_FOUND;
  if (!std::filesystem::exists(program, ec)) return ERROR_FILE_NOT_FOUND;
  if (std::filesystem::is_directory(program, ec)) return ERROR_ACCESS_DENIED;
  return ERROR_SUCCESS;
}

template <typename Char>
DWORD CopyCurrentDirectory(const std::basic_string<Char>& path, DWORD buffer_length,
                           Char* buffer) {
  // Too small or null yields the size including the terminator; on success the length without it.
  // For "C:\a", length 4 returns 5, length 5 copies and returns 4.
  const DWORD needed = static_cast<DWORD>(path.size()) + 1;
  if (!buffer || buffer_length < needed) return needed;
  path.copy(buffer, path.size());
  buffer[path.size()] = Char(0);
  return needed - 1;
}

}  // namespace

DWORD GetCurrentDirectoryW(DWORD buffer_length, LPWSTR buffer) {
  std::wstring path;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_current_directory_failure != 0) {
      SetLastError(g_current_directory_failure);
      return 0;
    }
    // The path is copied under the lock and formatted after it is released.
    path = g_current_directory;
  }
  return CopyCurrentDirectory(path, buffer_length, buffer);
}

DWORD GetCurrentDirectoryA(DWORD buffer_length, LPSTR buffer) {
  std::wstring path;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_current_directory_failure != 0) {
      SetLastError(g_current_directory_failure);
      return 0;
    }
    path = g_current_directory;
  }
  // The ANSI size is counted in UTF-8 bytes, so a non-ASCII character needs more than one unit.
  return CopyCurrentDirectory(win_sim::internal::Utf8FromWide(path), buffer_length, buffer);
}

BOOL CloseHandle(HANDLE object) {
  std::lock_guard<std::mutex> lock(g_mutex);
  // Only process, thread and query handles live here; any other value fails.
  if (g_handles.erase(object) == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Closing a handle also collects any programs that have exited.
  ReapLocked();
  return TRUE;
}

BOOL CreateProcessW(LPCWSTR application_name, LPWSTR command_line,
                    LPSECURITY_ATTRIBUTES /*process_attributes*/,
                    LPSECURITY_ATTRIBUTES /*thread_attributes*/, BOOL inherit_handles,
                    DWORD creation_flags, LPVOID environment, LPCWSTR current_directory,
                    LPSTARTUPINFOW startup_info, LPPROCESS_INFORMATION process_information) {
  using win_sim::internal::Utf8FromWide;
  std::unique_lock<std::mutex> lock(g_mutex);
  ReapLocked();
  // The injected failure comes before argument checks and is used up even when the arguments are
  // bad.
  if (g_fail_next) {
    g_fail_next = false;
    SetLastError(g_fail_next_error);
    return FALSE;
  }
  if (!startup_info || !process_information || environment ||
      (!application_name && !command_line)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }

  // Without a command line the program is started with its application name as the whole line.
  std::wstring line;
  if (command_line) {
    line = command_line;
  } else {
    line = application_name;
    // Quoting keeps a path with spaces as one token when the line is split.
    if (line.find_first_of(L" \t") != std::wstring::npos) line = L'"' + line + L'"';
  }
  std::vector<std::wstring> tokens = win_sim::internal::SplitCommandLine(line);
  // An explicit application_name wins over the first token; tokens after the first still become
  // arguments.
  const std::wstring program = application_name ? std::wstring(application_name) : tokens[0];
  const std::filesystem::path host_program = win_host::ToHostPath(program);
  if (DWORD error = CheckProgram(host_program); error != ERROR_SUCCESS) {
    SetLastError(error);
    return FALSE;
  }

  const std::wstring directory = current_directory ? current_directory : g_current_directory;
  std::filesystem::path host_directory = win_host::ToHostPath(directory);
  std::error_code ec;
  // A given directory that is missing fails the call; a missing default directory falls back to
  // the host's own current directory.
  if (!std::filesystem::is_directory(host_directory, ec)) {
    if (current_directory) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return FALSE;
    }
    host_directory = std::filesystem::current_path(ec);  // the inherited directory of the host
  }

  win_sim::StartedProcess record;
  record.application_name = application_name ? application_name : L"";
  if (command_line) record.command_line = std::wstring(command_line);
  record.program_command_line = line;
  record.host_directory = host_directory.string();
  record.startup_info_size = startup_info->cb;
  record.inherit_handles = inherit_handles;
  record.creation_flags = creation_flags;
  record.argv.push_back(host_program.string());
  for (size_t i = 1; i < tokens.size(); ++i) record.argv.push_back(Utf8FromWide(tokens[i]));

  // These pointers refer to record.argv's strings, which stay in place until posix_spawn returns.
  std::vector<char*> argv;
  for (auto& arg : record.argv) argv.push_back(arg.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child starts in host_directory without changing this process's directory.
  posix_spawn_file_actions_addchdir_np(&actions, record.host_directory.c_str());
  pid_t pid = 0;
  const int result =
      ::posix_spawn(&pid, record.argv[0].c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // On failure no handles exist yet and nothing is recorded.
  if (result != 0) {
    SetLastError(ErrorFromErrno(result));
    return FALSE;
  }

  record.pid = pid;
  process_information->hProcess = NewHandleLocked(pid);
  process_information->hThread = NewHandleLocked(pid);
  process_information->dwProcessId = static_cast<DWORD>(pid);
  // Each start has a single id, so the thread id repeats the pid.
  process_information->dwThreadId = static_cast<DWORD>(pid);
  g_started.push_back(std::move(record));
  return TRUE;
}

namespace win_sim::internal {

// The value maps to process_id in g_handles; CloseHandle removes it, and ReapLocked never waits on
// it because it is not in g_started.
HANDLE NewProcessQueryHandle(DWORD process_id) {
  std::lock_guard<std::mutex> lock(g_mutex);
  return NewHandleLocked(static_cast<pid_t>(process_id));
}

bool ProcessIdOfHandle(HANDLE handle, DWORD* process_id) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_handles.find(handle);
  // Unknown or closed handles leave *process_id untouched.
  if (it == g_handles.end()) return false;
  *process_id = static_cast<DWORD>(it->second);
  return true;
}

}  // namespace win_sim::internal

namespace win_sim {

void SetCurrentDirectory(const std::wstring& windows_path) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_current_directory = windows_path;
}

void SetCurrentDirectoryFailure(DWORD error) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_current_directory_failure = error;
}

void FailNextProcessCreation(DWORD error) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_fail_next = true;
  g_fail_next_error = error;
}

std::vector<StartedProcess> StartedProcesses() {
  std::lock_guard<std::mutex> lock(g_mutex);
  ReapLocked();
  return g_started;
}

bool WaitForStartedProcesses(int timeout_ms) {
  // Polls every 5 ms. At the deadline, each program still running is killed with SIGKILL and
  // waited for, is recorded as 128 + SIGKILL, and the call returns false.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (true) {
    {
      std::lock_guard<std::mutex> lock(g_mutex);
      ReapLocked();
      bool running = false;
      for (const auto& process : g_started) running = running || !process.exited;
      if (!running) return true;
      if (std::chrono::steady_clock::now() >= deadline) {
        for (auto& process : g_started) {
          if (process.exited) continue;
          ::kill(process.pid, SIGKILL);
          int status = 0;
          ::waitpid(process.pid, &status, 0);
          process.exited = true;
          process.exit_code = 128 + SIGKILL;
        }
        return false;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

int OpenHandleCount() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return static_cast<int>(g_handles.size());
}

void ResetProcesses() {
  // A zero timeout checks once and then kills whatever still runs, so no started child outlives
  // its record.
  WaitForStartedProcesses(0);
  std::lock_guard<std::mutex> lock(g_mutex);
  g_current_directory = kDefaultCurrentDirectory;
  g_current_directory_failure = 0;
  g_fail_next = false;
  g_fail_next_error = 0;
  g_started.clear();
  g_handles.clear();
}

}  // namespace win_sim
