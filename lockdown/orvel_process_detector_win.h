// The Windows blocked-process detector: running processes from the Windows Runtime, executables'
// version blocks, window enumeration and UI Automation.
#pragma once

#include "lockdown/orvel_process_detector.h"

class ProcessDetectorWin : public ProcessDetector {
 public:
  std::optional<std::string> FindBlockedProcess(
      const std::vector<std::string>& names,
      const std::vector<std::string>& descriptions) override;
  std::optional<std::string> FindBlockedWindow(
      const std::vector<std::string>& names,
      const std::vector<std::string>& descriptions) override;
};
