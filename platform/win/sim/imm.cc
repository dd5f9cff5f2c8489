// The input-method manager: one default input context per window, holding what a test or a
// scripted IME put there.
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "platform/win/imm.h"
#include "platform/win/sim/imm_sim.h"
#include "platform/win/sim/sim_internal.h"
#include "platform/win/winuser.h"

namespace {

// One per window: its context handle, whether the context is associated, the IME's composition,
// and the last candidate form.
struct ContextState {
  HIMC handle = nullptr;
  bool associated = true;
  win_sim::ImeComposition composition;
  std::optional<CANDIDATEFORM> candidate;
};

std::mutex g_mutex;
// Entries are created lazily by StateLocked and removed only by ResetImm, so a window's handle
// stays the same until then.
std::map<HWND, ContextState> g_contexts;
std::vector<win_sim::ImmCall> g_calls;
// A single count across all windows of contexts taken and not released.
int g_outstanding = 0;
// ResetImm leaves this counter alone, so handles issued after a reset differ from earlier ones.
std::uintptr_t g_next_handle = 0x4D490000;

// Creates the entry on first use, stepping the counter by 0x10 so each window gets its own handle.
ContextState& StateLocked(HWND window) {
  auto it = g_contexts.find(window);
  if (it == g_contexts.end()) {
    g_next_handle += 0x10;
    ContextState state;
    state.handle = reinterpret_cast<HIMC>(g_next_handle);
    it = g_contexts.emplace(window, state).first;
  }
  return it->second;
}

// A disassociated context is not found, so calls with its handle fail and are logged with a null
// window.
ContextState* FindByHandleLocked(HIMC context, HWND* window) {
  for (auto& [hwnd, state] : g_contexts) {
    if (state.handle == context && state.associated) {
      if (window) *window = hwnd;
      return &state;
    }
  }
  return nullptr;
}

void RecordLocked(const char* function, HWND window, std::string arguments) {
  g_calls.push_back({function, window, std::move(arguments)});
}

// Names the five indexes ImmGetCompositionStringW serves; any other index is logged as a decimal
// number.
std::string IndexName(DWORD index) {
  switch (index) {
    case GCS_COMPSTR: return "GCS_COMPSTR";
    case GCS_COMPATTR: return "GCS_COMPATTR";
    case GCS_COMPCLAUSE: return "GCS_COMPCLAUSE";
    case GCS_CURSORPOS: return "GCS_CURSORPOS";
    case GCS_RESULTSTR: return "GCS_RESULTSTR";
  }
  return std::to_string(index);
}

// With no buffer it returns the size needed in bytes; otherwise it copies at most buffer_length
// bytes and returns the number copied. E.g. "きょう" is 6 bytes, and a 4-byte buffer gets 4.
LONG CopyOut(const void* data, size_t bytes, LPVOID buffer, DWORD buffer_length) {
  if (!buffer || buffer_length == 0) return static_cast<LONG>(bytes);
  const size_t copied = std::min<size_t>(bytes, buffer_length);
  if (copied) std::memcpy(buffer, data, copied);
  return static_cast<LONG>(copied);
}

}  // namespace

// A window that does not exist returns null unlogged. A disassociated one is logged but returns
// null, and only a handed-out context is counted.
HIMC ImmGetContext(HWND window) {
  if (!IsWindow(window)) return nullptr;
  std::lock_guard<std::mutex> lock(g_mutex);
  ContextState& state = StateLocked(window);
  RecordLocked("ImmGetContext", window, "");
  if (!state.associated) return nullptr;
  ++g_outstanding;
  return state.handle;
}

// The window and context are not matched. Any non-null context lowers the count while it is
// positive.
BOOL ImmReleaseContext(HWND window, HIMC context) {
  std::lock_guard<std::mutex> lock(g_mutex);
  RecordLocked("ImmReleaseContext", window, "");
  if (!context || g_outstanding == 0) return FALSE;
  --g_outstanding;
  return TRUE;
}

// String results are in bytes, while GCS_CURSORPOS returns the cursor in characters and ignores
// the buffer.
LONG ImmGetCompositionStringW(HIMC context, DWORD index, LPVOID buffer, DWORD buffer_length) {
  std::lock_guard<std::mutex> lock(g_mutex);
  HWND window = nullptr;
  ContextState* state = FindByHandleLocked(context, &window);
  RecordLocked("ImmGetCompositionStringW", window,
               IndexName(index) + ", " + std::to_string(buffer_length));
  if (!state) return -1;  // IMM_ERROR_GENERAL
  const win_sim::ImeComposition& c = state->composition;
  switch (index) {
    case GCS_COMPSTR:
      return CopyOut(c.composition.data(), c.composition.size() * sizeof(WCHAR), buffer,
                     buffer_length);
    case GCS_RESULTSTR:
      return CopyOut(c.result.data(), c.result.size() * sizeof(WCHAR), buffer, buffer_length);
    case GCS_COMPATTR:
      return CopyOut(c.attributes.data(), c.attributes.size(), buffer, buffer_length);
    case GCS_COMPCLAUSE:
      return CopyOut(c.clauses.data(), c.clauses.size() * sizeof(DWORD), buffer, buffer_length);
    case GCS_CURSORPOS:
      return c.cursor;
  }
  return -1;
}

// The arguments are logged even when the call then fails. The index must be below 4, and a copy of
// the form is stored.
BOOL ImmSetCandidateWindow(HIMC context, LPCANDIDATEFORM candidate) {
  std::lock_guard<std::mutex> lock(g_mutex);
  HWND window = nullptr;
  ContextState* state = FindByHandleLocked(context, &window);
  std::string arguments;
  if (candidate) {
    const RECT& r = candidate->rcArea;
    arguments = std::to_string(candidate->dwIndex) + ", style " +
                std::to_string(candidate->dwStyle) + ", (" +
                std::to_string(candidate->ptCurrentPos.x) + ", " +
                std::to_string(candidate->ptCurrentPos.y) + "), [" + std::to_string(r.left) +
                ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
                std::to_string(r.bottom) + "]";
  }
  RecordLocked("ImmSetCandidateWindow", window, arguments);
  if (!state || !candidate || candidate->dwIndex >= 4) return FALSE;
  state->candidate = *candidate;
  return TRUE;
}

// Only NI_COMPOSITIONSTR with CPS_COMPLETE or CPS_CANCEL succeeds. Complete copies the composition
// into result before clearing; cancel leaves result as it was.
BOOL ImmNotifyIME(HIMC context, DWORD action, DWORD index, DWORD value) {
  std::lock_guard<std::mutex> lock(g_mutex);
  HWND window = nullptr;
  ContextState* state = FindByHandleLocked(context, &window);
  std::string action_name = action == NI_COMPOSITIONSTR ? "NI_COMPOSITIONSTR" : std::to_string(action);
  std::string index_name = index == CPS_CANCEL     ? "CPS_CANCEL"
                           : index == CPS_COMPLETE ? "CPS_COMPLETE"
                                                   : std::to_string(index);
  RecordLocked("ImmNotifyIME", window,
               action_name + ", " + index_name + ", " + std::to_string(value));
  if (!state || action != NI_COMPOSITIONSTR) return FALSE;
  win_sim::ImeComposition& c = state->composition;
  if (index == CPS_COMPLETE) c.result = c.composition;
  if (index == CPS_COMPLETE || index == CPS_CANCEL) {
    c.composition.clear();
    c.attributes.clear();
    c.clauses.clear();
    c.cursor = 0;
    return TRUE;
  }
  return FALSE;
}

// IACE_DEFAULT restores the default context and a null context removes it. A non-null context
// without that flag changes nothing, yet the call still returns TRUE.
BOOL ImmAssociateContextEx(HWND window, HIMC context, DWORD flags) {
  if (!IsWindow(window)) return FALSE;
  std::lock_guard<std::mutex> lock(g_mutex);
  RecordLocked("ImmAssociateContextEx", window,
               std::string(context ? "context" : "null") + ", " + std::to_string(flags));
  ContextState& state = StateLocked(window);
  if (flags & IACE_DEFAULT) {
    state.associated = true;
  } else if (!context) {
    state.associated = false;
  }
  return TRUE;
}

namespace win_sim {

namespace {

constexpr LPARAM kCompositionFlags = GCS_COMPSTR | GCS_COMPATTR | GCS_COMPCLAUSE | GCS_CURSORPOS;

// Every character gets ATTR_INPUT, one clause spans the text, and the cursor sits at the end. For
// "きょう": three attributes, clauses {0, 3}, cursor 3.
ImeStep Typed(const std::wstring& text, LPARAM lparam) {
  ImeStep step;
  step.state.composition = text;
  step.state.attributes.assign(text.size(), ATTR_INPUT);
  step.state.clauses = {0, static_cast<DWORD>(text.size())};
  step.state.cursor = static_cast<LONG>(text.size());
  step.lparam = lparam;
  return step;
}

// Only result is set and the composition stays empty, matching an lParam of GCS_RESULTSTR alone.
ImeStep Committed(const std::wstring& text) {
  ImeStep step;
  step.state.result = text;
  step.lparam = GCS_RESULTSTR;
  return step;
}

}  // namespace

std::vector<ImeStep> JapaneseComposition() {
  std::vector<ImeStep> steps;
  steps.push_back(Typed(L"き", kCompositionFlags));
  steps.push_back(Typed(L"きょう", kCompositionFlags));
  steps.push_back(Typed(L"きょうははれ", kCompositionFlags));
  // The space bar converts: two clauses, the first one is the conversion target.
  ImeStep converted;
  converted.state.composition = L"今日は晴れ";
  converted.state.attributes = {ATTR_TARGET_CONVERTED, ATTR_TARGET_CONVERTED,
                                ATTR_TARGET_CONVERTED, ATTR_CONVERTED, ATTR_CONVERTED};
  // The offsets give clause 0–3 "今日は" and clause 3–5 "晴れ", matching the three target attributes
  // followed by two converted ones.
  converted.state.clauses = {0, 3, 5};
  // The cursor sits at offset 3, the end of the target clause.
  converted.state.cursor = 3;
  converted.lparam = kCompositionFlags;
  steps.push_back(converted);
  steps.push_back(Committed(L"今日は晴れ"));
  return steps;
}

std::vector<ImeStep> ChineseComposition() {
  std::vector<ImeStep> steps;
  // The pinyin letters stay unconverted input without clause information.
  for (const wchar_t* typed : {L"z", L"zhong", L"zhongwen"}) {
    ImeStep step = Typed(typed, GCS_COMPSTR | GCS_COMPATTR | GCS_CURSORPOS);
    step.state.clauses.clear();
    steps.push_back(step);
  }
  steps.push_back(Committed(L"中文"));
  return steps;
}

std::vector<ImeStep> KoreanComposition() {
  // The Korean IME keeps the caret where it is and reports one syllable under construction.
  constexpr LPARAM kSyllable = GCS_COMPSTR | GCS_COMPATTR | CS_NOMOVECARET | GCS_CURSORPOS;
  std::vector<ImeStep> steps;
  for (const wchar_t* syllable : {L"ㅎ", L"하", L"한"}) {
    ImeStep step = Typed(syllable, kSyllable);
    step.state.clauses.clear();
    steps.push_back(step);
  }
  // A consonant that cannot join "한" commits it and starts the next syllable.
  ImeStep next = Typed(L"ㄱ", kSyllable | GCS_RESULTSTR);
  next.state.clauses.clear();
  // The finished syllable travels in result alongside the new composition, in one message whose
  // lParam includes GCS_RESULTSTR.
  next.state.result = L"한";
  steps.push_back(next);
  ImeStep last = Typed(L"글", kSyllable);
  last.state.clauses.clear();
  steps.push_back(last);
  steps.push_back(Committed(L"글"));
  return steps;
}

// Creates the window's context, associated, if it had none, and leaves an existing association as
// it is.
void SetImeComposition(HWND window, const ImeComposition& state) {
  std::lock_guard<std::mutex> lock(g_mutex);
  StateLocked(window).composition = state;
}

ImeComposition GetImeComposition(HWND window) {
  std::lock_guard<std::mutex> lock(g_mutex);
  return StateLocked(window).composition;
}

// Creates no entry, so a window never seen has no candidate.
std::optional<CANDIDATEFORM> CandidateWindow(HWND window) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_contexts.find(window);
  return it == g_contexts.end() ? std::nullopt : it->second.candidate;
}

// A window never seen counts as having its context, since contexts are created associated.
bool HasInputContext(HWND window) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_contexts.find(window);
  return it == g_contexts.end() || it->second.associated;
}

int OutstandingInputContexts() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_outstanding;
}

std::vector<ImmCall> ImmCalls() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_calls;
}

namespace internal {
// Clears contexts, the call log and the count, but not the handle counter.
void ResetImm() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_contexts.clear();
  g_calls.clear();
  g_outstanding = 0;
}
}  // namespace internal

}  // namespace win_sim
