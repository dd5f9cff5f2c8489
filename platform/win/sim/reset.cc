/*
 * Returns the simulated subsystems to their starting state one after another, so a test can begin
 * on a fresh machine with one call. Each subsystem clears its own state.
 */
#include "platform/win/sim/desktop.h"
#include "platform/win/sim/audio_sim.h"
#include "platform/win/sim/clipboard_sim.h"
#include "platform/win/sim/com_sim.h"
#include "platform/win/sim/process_sim.h"
#include "platform/win/sim/process_table_internal.h"
#include "platform/win/sim/runtime_sim.h"
#include "platform/win/sim/sim_internal.h"
#include "platform/win/sim/win_sim.h"

namespace win_sim {

void Reset() {
  internal::ResetDisk();
  internal::ResetModules();
  internal::ResetKnownFolders();
  internal::ResetCommandLine();
  internal::ResetWindows();
  internal::ResetResources();
  internal::ResetRegistry();
  internal::ResetSystemInfo();
  internal::ResetMachine();
  internal::ResetNetworkAdapters();
  internal::ResetMessageBoxes();
  internal::ResetDisplay();
  internal::ResetKeyboard();
  internal::ResetControls();
  internal::ResetDialogs();
  internal::ResetRegions();
  internal::ResetDpi();
  internal::ResetDesktopInput();
  internal::ResetOle();
  internal::ResetAccessibility();
  // ResetProcesses waits with a zero timeout, which kills started programs that still run before
  // their records go.
  ResetProcesses();
  internal::ResetProcessTable();
  ResetClipboard();
  ResetAudio();
  ResetCom();
  ResetRuntime();
  internal::ResetImm();
  internal::ResetOpenGl();
  internal::ResetD3D11();
}

}  // namespace win_sim
