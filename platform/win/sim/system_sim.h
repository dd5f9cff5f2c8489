// Controls of the simulated system for tests: resources, registry, metrics, sessions, message
// boxes and the screen's resolution.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/win/windef.h"

namespace win_sim {

// Module handles of the simulated process.
HMODULE ExecutableModule();
HMODULE LibraryModule();

// Resources of a module: string-table entries, icons (group icons), and raw resources of any type
// named by number or by name (names compare without case).
void AddStringResource(HMODULE module, UINT id, const std::wstring& text);
void AddIconResource(HMODULE module, WORD id);
void AddResource(HMODULE module, WORD type, WORD id, const std::string& bytes);
void AddResource(HMODULE module, WORD type, const std::wstring& name, const std::string& bytes);

struct IconRecord {
  HICON icon;
  HMODULE module;  // nullptr for the system's icons
  WORD id;
  int cx;  // requested size; 0 for the default
  int cy;
  bool shared;
  bool destroyed;
};
// Icons handed out by LoadIconW, LoadImageW and LoadCursorW, in order.
std::vector<IconRecord> Icons();

// Registry values (HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER...); paths compare without case and
// ignore trailing backslashes.
void SetRegistryKey(HKEY root, const std::wstring& path);
void SetRegistryDword(HKEY root, const std::wstring& path, const std::wstring& name, DWORD value);
void SetRegistryString(HKEY root, const std::wstring& path, const std::wstring& name,
                       const std::wstring& value);
// Registry keys opened and not yet closed.
int OpenRegistryKeys();

// GetSystemMetrics values (SM_REMOTESESSION, ...).
void SetSystemMetric(int index, int value);
// The session of the simulated process; nullopt makes ProcessIdToSessionId fail. Default 1.
void SetSessionId(std::optional<DWORD> session_id);

struct MessageBoxRecord {
  HWND owner;
  std::wstring text;
  std::wstring caption;
  UINT type;
  DWORD thread_id;
  int answer;
};
// MessageBoxW runs a modal loop on the calling thread, with its owner disabled: it dispatches the
// thread's sent and posted messages and due timers (and the engine's tasks, see SetModalLoopWork)
// until the simulated user answers, which happens once the thread has nothing else to do, or, for
// a box held open, when the test answers it. The box goes without an answer (0) when its owner is
// destroyed meanwhile, or on WM_QUIT, which stays queued for the loop outside.
//
// Message boxes dismissed so far, in order, with their answers.
std::vector<MessageBoxRecord> MessageBoxes();
// The answers of the next message boxes, in order; without one, the box's first button.
void QueueMessageBoxAnswer(int answer);
// Runs once for each box, on the showing thread inside the box's loop, the first time the loop has
// nothing else to do: it may act as anything else on that thread would while the box is up. A
// non-zero result is the answer; with zero, the box takes the queued answer (or its first button)
// once what the handler set off has run.
void SetMessageBoxHandler(std::function<int(const MessageBoxRecord&)> handler);
// While on, each box that opens stays up until the test answers it (AnswerMessageBox), the way the
// student would: its loop waits for messages meanwhile (WaitMessage), dispatching whatever comes.
// It wakes for messages only: the engine's tasks of SetModalLoopWork run when something else wakes
// it. Off by default and after Reset (which lets a held box still up answer once idle).
void HoldMessageBoxesOpen(bool hold);
// The boxes up now, oldest first (their answer 0).
std::vector<MessageBoxRecord> OpenMessageBoxes();
// Answers the held box that opened last among those not answered yet, as the student's click
// would: it reaches the box's thread as input, which no quota refuses, and the box takes it once
// no posted message waits. False when no held box is up.
bool AnswerMessageBox(int answer);

// Dots per inch of the screen (GetDeviceCaps LOGPIXELSX/Y). Default 96.
void SetScreenDpi(int dpi);
// Device contexts from GetDC not yet released.
int OutstandingDeviceContexts();

}  // namespace win_sim
