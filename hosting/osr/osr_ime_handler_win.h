// The input-method composition of the off-screen window, read through IMM32 and turned into what
// the engine needs: composition text, underlines per clause, the cursor, the committed result; and
// the candidate window placed next to the composition characters the engine reports.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/cef/cef_render_handler.h"
#include "platform/cef/cef_string.h"
#include "platform/cef/cef_types.h"
#include "platform/win/imm.h"
#include "platform/win/windef.h"

namespace client {

class OsrImeHandler {
 public:
  explicit OsrImeHandler(HWND hwnd);
  virtual ~OsrImeHandler();

  // Not called by the off-screen window; kept for a window that switches IMEs itself.
  virtual void EnableIME();
  virtual void DisableIME();
  virtual void CancelIME();

  // No effect: the handler keeps no caret of its own.
  void CreateImeWindow();
  void DestroyImeWindow();

  void ResetComposition();
  // The committed text of a WM_IME_COMPOSITION (`lparam` must announce GCS_RESULTSTR).
  bool GetResult(LPARAM lparam, CefString& result);
  // The text being composed, its underlines and the cursor position in it (GCS_COMPSTR).
  bool GetComposition(LPARAM lparam, CefString& composition_text,
                      std::vector<CefCompositionUnderline>& underlines, int& composition_start);
  // The cursor index in the composition; -1 for none.
  void UpdateCaretPosition(int index);
  // The characters of `range` and their bounds in device pixels of the window.
  void ChangeCompositionRange(const CefRange& range, const std::vector<CefRect>& bounds);
  // Places the candidate window at the cursor's character (when the window has the focus).
  void MoveImeWindow();

  bool is_composing() const { return is_composing_; }

 private:
  // Reads the composition string `type` when `lparam` announces it; false when there is none.
  bool GetString(LPARAM lparam, DWORD type, std::wstring& result);
  // The target clause from the attribute bytes: [target_start, target_end).
  void GetCompositionSelectionRange(HIMC imc, int& target_start, int& target_end) const;
  void GetCompositionUnderlines(HIMC imc, int target_start, int target_end,
                                std::vector<CefCompositionUnderline>& underlines) const;

  bool is_composing_ = false;
  std::vector<CefRect> composition_bounds_;
  int cursor_index_ = -1;
  CefRange composition_range_;
  const HWND hwnd_;
};

}  // namespace client
