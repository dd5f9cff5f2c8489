/*
 * Turns the IMM32 composition state of the window into the engine's composition data: GetString
 * reads one kind of string, GetComposition adds underlines from the clause and attribute data plus
 * the cursor, and GetResult gives the committed text. Each call takes and releases the input
 * context itself. A successful GetComposition sets is_composing_, and ResetComposition clears it;
 * DisableIME and CancelIME both call ResetComposition. The caret index and the character bounds
 * arrive separately, and MoveImeWindow combines them to place the candidate window.
 */
#include "hosting/osr/osr_ime_handler_win.h"

#include "platform/win/imm.h"
#include "platform/win/winuser.h"

namespace client {

namespace {

constexpr cef_color_t kUnderlineColor = 0xFF000000;  // opaque black
constexpr cef_color_t kUnderlineBackground = 0;       // transparent

// One solid underline over the characters [from, to); GetComposition asks for thick lines on the
// target clause.
CefCompositionUnderline MakeUnderline(uint32_t from, uint32_t to, bool thick) {
  CefCompositionUnderline underline;
  underline.range = CefRange(from, to);
  underline.color = kUnderlineColor;
  underline.background_color = kUnderlineBackground;
  underline.thick = thick ? 1 : 0;
  underline.style = CEF_CUS_SOLID;
  return underline;
}

// These are the two attributes, converted or not, that mark the target clause in the per-character
// attribute bytes.
bool IsTargetAttribute(BYTE attribute) {
  return attribute == ATTR_TARGET_CONVERTED || attribute == ATTR_TARGET_NOTCONVERTED;
}

}  // namespace

OsrImeHandler::OsrImeHandler(HWND hwnd) : hwnd_(hwnd) {}

OsrImeHandler::~OsrImeHandler() = default;

// IACE_DEFAULT gives the window back its default input context.
void OsrImeHandler::EnableIME() { ImmAssociateContextEx(hwnd_, nullptr, IACE_DEFAULT); }

// A running composition is completed first, so its text is committed rather than lost; then the
// window is left with no input context.
void OsrImeHandler::DisableIME() {
  if (is_composing_) {
    if (HIMC imc = ImmGetContext(hwnd_)) {
      ImmNotifyIME(imc, NI_COMPOSITIONSTR, CPS_COMPLETE, 0);
      ImmReleaseContext(hwnd_, imc);
    }
    ResetComposition();
  }
  ImmAssociateContextEx(hwnd_, nullptr, 0);
}

// Unlike DisableIME, this discards the running composition, and it resets the state even when
// nothing was composing.
void OsrImeHandler::CancelIME() {
  if (is_composing_) {
    if (HIMC imc = ImmGetContext(hwnd_)) {
      ImmNotifyIME(imc, NI_COMPOSITIONSTR, CPS_CANCEL, 0);
      ImmReleaseContext(hwnd_, imc);
    }
  }
  ResetComposition();
}

void OsrImeHandler::CreateImeWindow() {}

void OsrImeHandler::DestroyImeWindow() {}

void OsrImeHandler::ResetComposition() {
  is_composing_ = false;
  cursor_index_ = -1;
}

bool OsrImeHandler::GetString(LPARAM lparam, DWORD type, std::wstring& result) {
  // The lparam of WM_IME_COMPOSITION carries flags naming the strings that changed, and a string
  // it does not announce is not read.
  if (!(lparam & type)) return false;
  HIMC imc = ImmGetContext(hwnd_);
  if (!imc) return false;
  bool found = false;
  // The size comes back in bytes, not characters: three characters give 6, so the buffer holds 8
  // wide characters.
  const LONG byte_length = ImmGetCompositionStringW(imc, type, nullptr, 0);
  if (byte_length > 0) {
    // Zeroed and longer than asked for, so the text always ends in a zero.
    std::vector<wchar_t> buffer(static_cast<size_t>(byte_length) + 2, L'\0');
    ImmGetCompositionStringW(imc, type, buffer.data(), static_cast<DWORD>(byte_length));
    result = buffer.data();
    found = true;
  }
  ImmReleaseContext(hwnd_, imc);
  return found;
}

bool OsrImeHandler::GetResult(LPARAM lparam, CefString& result) {
  std::wstring text;
  if (!GetString(lparam, GCS_RESULTSTR, text)) return false;
  result = text;
  return true;
}

bool OsrImeHandler::GetComposition(LPARAM lparam, CefString& composition_text,
                                   std::vector<CefCompositionUnderline>& underlines,
                                   int& composition_start) {
  std::wstring text;
  if (!GetString(lparam, GCS_COMPSTR, text)) return false;
  composition_text = text;

  HIMC imc = ImmGetContext(hwnd_);
  if (!imc) return true;  // the text was read; its details went with the context

  underlines.clear();
  const int length = static_cast<int>(text.length());
  // Without attribute data the target is the empty range at the end, so the fallback below draws
  // one thin line over the whole text, e.g. [0, 4) for 4 characters.
  int target_start = length;
  int target_end = length;
  if (lparam & GCS_COMPATTR) GetCompositionSelectionRange(imc, target_start, target_end);

  // For GCS_CURSORPOS the call returns the cursor's character index rather than a size; with
  // CS_NOMOVECARET set, 0 is used instead.
  if (!(lparam & CS_NOMOVECARET) && (lparam & GCS_CURSORPOS)) {
    composition_start = ImmGetCompositionStringW(imc, GCS_CURSORPOS, nullptr, 0);
  } else {
    composition_start = 0;
  }

  if (lparam & GCS_COMPCLAUSE) {
    GetCompositionUnderlines(imc, target_start, target_end, underlines);
  }
  if (underlines.empty()) {
    // No clauses: the target clause thick, the rest thin.
    if (target_start > 0) underlines.push_back(MakeUnderline(0, target_start, false));
    if (target_end > target_start) {
      underlines.push_back(MakeUnderline(target_start, target_end, true));
    }
    if (target_end < length) underlines.push_back(MakeUnderline(target_end, length, false));
  }
  ImmReleaseContext(hwnd_, imc);
  // Only a composition that was actually read marks the handler as composing.
  is_composing_ = true;
  return true;
}

void OsrImeHandler::GetCompositionSelectionRange(HIMC imc, int& target_start,
                                                 int& target_end) const {
  const LONG attribute_size = ImmGetCompositionStringW(imc, GCS_COMPATTR, nullptr, 0);
  if (attribute_size <= 0) return;
  std::vector<BYTE> attributes(static_cast<size_t>(attribute_size));
  ImmGetCompositionStringW(imc, GCS_COMPATTR, attributes.data(),
                           static_cast<DWORD>(attribute_size));
  // There is one attribute byte per character, and the first run of target bytes is the target
  // clause. Bytes input, target, target, input give [1, 3); with no target byte, both ends become
  // the attribute count.
  int start = 0;
  while (start < attribute_size && !IsTargetAttribute(attributes[start])) ++start;
  int end = start;
  while (end < attribute_size && IsTargetAttribute(attributes[end])) ++end;
  target_start = start;
  target_end = end;
}

void OsrImeHandler::GetCompositionUnderlines(
    HIMC imc, int target_start, int target_end,
    std::vector<CefCompositionUnderline>& underlines) const {
  const LONG clause_size = ImmGetCompositionStringW(imc, GCS_COMPCLAUSE, nullptr, 0);
  // The clause data lists character offsets, one more than the clauses, ending at the text length:
  // offsets 0, 2, 5 describe the clauses [0, 2) and [2, 5).
  const LONG clause_count = clause_size / static_cast<LONG>(sizeof(uint32_t));
  if (clause_count <= 0) return;
  std::vector<uint32_t> offsets(static_cast<size_t>(clause_count));
  ImmGetCompositionStringW(imc, GCS_COMPCLAUSE, offsets.data(),
                           static_cast<DWORD>(clause_count * sizeof(uint32_t)));
  // Each neighbouring pair of offsets is one clause. With a target of [2, 5), the example gives a
  // thin line over [0, 2) and a thick one over [2, 5). A single offset yields no underline, which
  // leaves the fallback in GetComposition to draw.
  for (size_t i = 0; i + 1 < offsets.size(); ++i) {
    const uint32_t from = offsets[i];
    const uint32_t to = offsets[i + 1];
    const bool thick = static_cast<int64_t>(from) >= target_start &&
                       static_cast<int64_t>(to) <= target_end;
    underlines.push_back(MakeUnderline(from, to, thick));
  }
}

void OsrImeHandler::UpdateCaretPosition(int index) {
  cursor_index_ = index;
  MoveImeWindow();
}

void OsrImeHandler::ChangeCompositionRange(const CefRange& range,
                                           const std::vector<CefRect>& bounds) {
  composition_range_ = range;
  composition_bounds_ = bounds;
  MoveImeWindow();
}

void OsrImeHandler::MoveImeWindow() {
  // Only the focused window moves the candidate window.
  if (GetFocus() != hwnd_) return;

  // Without a caret, the first composition character is used, and an index at or after the range
  // start becomes relative to it. With the range starting at 10 and three bounds, no caret gives 0
  // and caret 12 gives 2; caret 5 stays 5, is out of range, and nothing moves.
  int64_t location = cursor_index_;
  if (location == -1) location = composition_range_.from;
  if (location >= static_cast<int64_t>(composition_range_.from)) {
    location -= composition_range_.from;
  }
  if (location < 0 || location >= static_cast<int64_t>(composition_bounds_.size())) return;
  const CefRect& rc = composition_bounds_[static_cast<size_t>(location)];

  HIMC imc = ImmGetContext(hwnd_);
  if (!imc) return;
  CANDIDATEFORM candidate = {};
  candidate.dwIndex = 0;
  // CFS_EXCLUDE keeps the candidate window off rcArea, the character's rectangle, near
  // ptCurrentPos.
  candidate.dwStyle = CFS_EXCLUDE;
  candidate.ptCurrentPos = {rc.x, rc.y};
  candidate.rcArea = {rc.x, rc.y, rc.x + rc.width, rc.y + rc.height};
  ImmSetCandidateWindow(imc, &candidate);
  ImmReleaseContext(hwnd_, imc);
}

}  // namespace client
