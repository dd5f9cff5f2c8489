// Controls of the simulated input-method manager for tests: the composition an IME holds for a
// window, scripted compositions in several scripts, and what the system asked of IMM32. Reset by
// win_sim::Reset.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/win/imm.h"
#include "platform/win/windef.h"

namespace win_sim {

// What the IME of a window holds, as ImmGetCompositionStringW reads it.
struct ImeComposition {
  std::wstring composition;         // GCS_COMPSTR
  std::vector<BYTE> attributes;     // GCS_COMPATTR, one per character
  std::vector<DWORD> clauses;       // GCS_COMPCLAUSE offsets, from 0 to the length
  LONG cursor = 0;                  // GCS_CURSORPOS
  std::wstring result;              // GCS_RESULTSTR
};

// One WM_IME_COMPOSITION of a script: the IME's state, then the message's lParam.
struct ImeStep {
  ImeComposition state;
  LPARAM lparam = 0;
};
// Scripted compositions, as the IMEs of these languages report them:
// Japanese: "きょうははれ" typed, converted to "今日は晴れ" in two clauses (the first one being
//   converted), then committed.
// Chinese (pinyin): "zhongwen" typed as letters, then "中文" committed.
// Korean: Hangul syllables built jamo by jamo ("ㅎ", "하", "한"), "한" committed with the next
//   syllable starting in the same message, then "글" committed.
std::vector<ImeStep> JapaneseComposition();
std::vector<ImeStep> ChineseComposition();
std::vector<ImeStep> KoreanComposition();

// Sets the window's IME state (the window gets its default input context if it had none yet).
void SetImeComposition(HWND window, const ImeComposition& state);
ImeComposition GetImeComposition(HWND window);

// The candidate window as last placed with ImmSetCandidateWindow for the window's context.
std::optional<CANDIDATEFORM> CandidateWindow(HWND window);
// Whether the window has its input context (ImmAssociateContextEx can remove it).
bool HasInputContext(HWND window);
// Input contexts taken with ImmGetContext and not yet released.
int OutstandingInputContexts();

struct ImmCall {
  std::string function;   // "ImmGetContext", "ImmNotifyIME", ...
  HWND window;            // the window whose context it concerns
  std::string arguments;  // the other arguments, e.g. "NI_COMPOSITIONSTR, CPS_CANCEL, 0"
};
// Every IMM32 call, in order.
std::vector<ImmCall> ImmCalls();

}  // namespace win_sim
