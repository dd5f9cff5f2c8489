// Controls of the simulated OLE data transfer and drag and drop, for tests: global memory, the
// user's hand in a drag loop, drags that come from another program and drops another program
// receives.
#pragma once

#include <string>
#include <vector>

#include "platform/win/windows.h"

namespace win_sim {

// Global memory blocks not yet freed.
int OutstandingGlobalMemory();

// One position of the mouse during a drag: the screen point, the mouse buttons and keys held
// (MK_*), and whether Escape was pressed.
struct DragStep {
  POINT point;
  DWORD key_state = MK_LBUTTON;
  bool escape = false;
};
// The user's hand for the next drag loop (DoDragDrop on any thread): each step moves the cursor
// there and asks the source whether to go on. A drag whose steps run out without a drop is
// cancelled.
void ScriptDragSteps(std::vector<DragStep> steps);

// A clipboard format with its bytes, offered as TYMED_HGLOBAL. Each GetData returns a copy the
// reader frees, or, when `shared_by_source`, the source's own block with pUnkForRelease set: the
// reader must release that object (ReleaseStgMedium) and never free the block.
struct DragFormat {
  CLIPFORMAT format;
  std::vector<BYTE> bytes;
  bool shared_by_source = false;
};
// References readers still hold on the media of shared blocks (pUnkForRelease not released).
int OutstandingMediumReferences();
// Shared blocks that were already freed, by someone other than their source, when the source
// freed them.
int SourceBlocksFreedByOthers();
struct DragResult {
  HRESULT result;  // DRAGDROP_S_DROP or DRAGDROP_S_CANCEL
  DWORD effect;
};
// Another program drags a data object with the formats over the registered drop targets, along
// the steps, on the calling thread (OLE calls a drop target on its window's thread).
DragResult DragFromOtherProgram(const std::vector<DragFormat>& formats, DWORD ok_effects,
                                const std::vector<DragStep>& steps);
// A CF_HDROP block listing the files (wide names).
std::vector<BYTE> MakeHDropBytes(const std::vector<std::wstring>& files);
// Text as the bytes of a clipboard format: UTF-16 code units with a terminating zero.
std::vector<BYTE> Utf16Bytes(const std::wstring& text);
std::wstring TextFromUtf16Bytes(const std::vector<BYTE>& bytes);

// A window of another program that takes drops with `effect` (when the source allows it). It
// reads every format the data object enumerates.
void AcceptDropsIn(HWND window, DWORD effect);
struct ReceivedDrop {
  HWND window;
  DWORD effect;
  std::vector<DragFormat> formats;  // in the order the data object enumerated them
};
std::vector<ReceivedDrop> ReceivedDrops();

// The drag loops that ran: what the source allowed and how it ended.
struct DragLoop {
  DWORD ok_effects;
  HRESULT result;
  DWORD effect;
};
std::vector<DragLoop> DragLoops();

// Whether a drop target is registered for the window.
bool HasDropTarget(HWND window);

}  // namespace win_sim
