// The scripted answers of host_actions_sim.h, as the browser host reads them (internal to the
// simulated engine).
#pragma once

#include <string>
#include <vector>

namespace cef_sim {

std::vector<std::string> FileDialogAnswer();
bool PdfPrintSucceeds();

}  // namespace cef_sim
