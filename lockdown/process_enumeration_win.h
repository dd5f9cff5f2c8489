// The running processes as the Windows Runtime lists them (ProcessDiagnosticInfo).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/win/windef.h"

struct RunningProcess {
  uint32_t id = 0;
  std::wstring executable_name;  // without folder
};

// A Windows Runtime call that failed, with its HRESULT.
class RuntimeCallError : public std::runtime_error {
 public:
  RuntimeCallError(const char* call, HRESULT hresult);
  HRESULT hresult() const { return hresult_; }

 private:
  HRESULT hresult_;
};

// Every process in the order the runtime gives them. Throws RuntimeCallError when reading the
// list, its size, an entry, an id or a name fails.
std::vector<RunningProcess> GetRunningProcesses();
