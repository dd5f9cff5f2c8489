// The input-method handler reading compositions from the simulated IMM32, the underlines and
// cursor it gives the engine, and the candidate window it places.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "hosting/osr/osr_ime_handler_win.h"
#include "platform/win/imm.h"
#include "platform/win/sim/imm_sim.h"
#include "tests/hosting/osr/osr_test_window.h"

namespace {

using orvel_test::OsrWindowTest;

// A composition underline cut down to its range and thickness, with == and the printer below, so a
// case can compare a whole list and show it when it fails.
struct Underline {
  uint32_t from;
  uint32_t to;
  bool thick;
  friend bool operator==(const Underline&, const Underline&) = default;
};

// Reduces the handler's underlines to range and thickness, checking that each one has the same
// fixed colour, no background and the solid style, so the cases need give only where the lines
// run.
std::vector<Underline> Simplify(const std::vector<CefCompositionUnderline>& underlines) {
  std::vector<Underline> result;
  for (const auto& u : underlines) {
    EXPECT_EQ(u.color, 0xFF000000u);
    EXPECT_EQ(u.background_color, 0u);
    EXPECT_EQ(u.style, CEF_CUS_SOLID);
    result.push_back({u.range.from, u.range.to, u.thick != 0});
  }
  return result;
}

std::ostream& operator<<(std::ostream& os, const Underline& u) {
  return os << "(" << u.from << ", " << u.to << (u.thick ? ", thick)" : ", thin)");
}

// Each test gets a new handler on the fixture's focused window; what Compose reads piles up in the
// members below until a test clears them.
class OsrImeHandlerTest : public OsrWindowTest {
 protected:
  // Runs one WM_IME_COMPOSITION as the off-screen window does: the result first, then the
  // composition.
  void Compose(const win_sim::ImeStep& step) {
    win_sim::SetImeComposition(hwnd_, step.state);
    CefString result;
    if (handler_->GetResult(step.lparam, result)) {
      committed_ += result.ToWString();
      // A committed result ends the composition, so the handler is reset before this message's new
      // composition, if any, is read.
      handler_->ResetComposition();
    }
    CefString text;
    std::vector<CefCompositionUnderline> underlines;
    int start = -1;
    if (handler_->GetComposition(step.lparam, text, underlines, start)) {
      compositions_.push_back(text.ToWString());
      last_underlines_ = Simplify(underlines);
      last_start_ = start;
    }
  }

  std::unique_ptr<client::OsrImeHandler> handler_;
  std::wstring committed_;
  std::vector<std::wstring> compositions_;
  std::vector<Underline> last_underlines_;
  int last_start_ = -1;

  void SetUp() override {
    OsrWindowTest::SetUp();
    handler_ = std::make_unique<client::OsrImeHandler>(hwnd_);
  }
};

struct UnderlineCase {
  const char* name;
  std::wstring text;
  std::vector<BYTE> attributes;
  std::vector<DWORD> clauses;
  LPARAM lparam;
  std::vector<Underline> expected;
};

TEST_F(OsrImeHandlerTest, UnderlinesFollowTheTargetClause) {
  // Cases built on kAttr alone carry no GCS_COMPCLAUSE, so only the attributes can place the
  // target.
  const LPARAM kAttr = GCS_COMPSTR | GCS_COMPATTR;
  // With IMM32's attribute values, 1 and 3 mark target characters: {0,1,1,0} gives a thick [1,3)
  // between thin ends, and clauses {0,2,4} split abcd into [0,2) and [2,4), the second thick as
  // its characters carry 3. An empty clause list under GCS_COMPCLAUSE is too short, so the
  // attributes alone decide and the lines match the first case.
  const std::vector<UnderlineCase> cases = {
      {"target in the middle, no clauses", L"abcd", {0, 1, 1, 0}, {}, kAttr,
       {{0, 1, false}, {1, 3, true}, {3, 4, false}}},
      {"clauses around the target", L"abcd", {0, 0, 3, 3}, {0, 2, 4}, kAttr | GCS_COMPCLAUSE,
       {{0, 2, false}, {2, 4, true}}},
      {"no target: one thin line", L"abcd", {0, 0, 0, 0}, {}, kAttr, {{0, 4, false}}},
      {"no attributes asked for", L"abc", {1, 1, 1}, {}, GCS_COMPSTR, {{0, 3, false}}},
      {"whole text is the target", L"ab", {1, 1}, {}, kAttr, {{0, 2, true}}},
      {"clause data too short falls back", L"abcd", {0, 1, 1, 0}, {}, kAttr | GCS_COMPCLAUSE,
       {{0, 1, false}, {1, 3, true}, {3, 4, false}}},
  };
  // All cases share one handler and nothing commits between them, so it stays composing while each
  // case replaces the composition.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    win_sim::ImeStep step;
    step.state.composition = c.text;
    step.state.attributes = c.attributes;
    step.state.clauses = c.clauses;
    step.lparam = c.lparam;
    Compose(step);
    EXPECT_EQ(compositions_.back(), c.text);
    EXPECT_EQ(last_underlines_, c.expected);
    EXPECT_TRUE(handler_->is_composing());
  }
  EXPECT_EQ(win_sim::OutstandingInputContexts(), 0);
}

TEST_F(OsrImeHandlerTest, CursorPositionUnlessTheCaretStays) {
  win_sim::ImeStep step;
  step.state.composition = L"abcd";
  step.state.cursor = 3;
  step.lparam = GCS_COMPSTR | GCS_CURSORPOS;
  Compose(step);
  EXPECT_EQ(last_start_, 3);
  // With CS_NOMOVECARET in the same message the cursor at 3 is not reported and the start becomes
  // 0.
  step.lparam = GCS_COMPSTR | GCS_CURSORPOS | CS_NOMOVECARET;
  Compose(step);
  EXPECT_EQ(last_start_, 0);
  step.lparam = GCS_COMPSTR;
  Compose(step);
  EXPECT_EQ(last_start_, 0);
}

// One language's scripted messages, with the compositions they must yield in order and the text
// committed by the end.
struct ScriptCase {
  const char* language;
  std::vector<win_sim::ImeStep> (*script)();
  std::vector<std::wstring> compositions;
  std::wstring committed;
};

TEST_F(OsrImeHandlerTest, ScriptedCompositionsAreReadAndCommitted) {
  // The Korean script composes 한 and then ㄱ, so 한 is committed by the time ㄱ is read and the two
  // syllables end as 한글; the Chinese pinyin is read as typed and turns into 中文 only in the commit.
  const std::vector<ScriptCase> cases = {
      {"Japanese", &win_sim::JapaneseComposition,
       {L"き", L"きょう", L"きょうははれ", L"今日は晴れ"}, L"今日は晴れ"},
      {"Chinese", &win_sim::ChineseComposition, {L"z", L"zhong", L"zhongwen"}, L"中文"},
      {"Korean", &win_sim::KoreanComposition, {L"ㅎ", L"하", L"한", L"ㄱ", L"글"}, L"한글"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    committed_.clear();
    compositions_.clear();
    for (const auto& step : c.script()) Compose(step);
    EXPECT_EQ(compositions_, c.compositions);
    EXPECT_EQ(committed_, c.committed);
    EXPECT_FALSE(handler_->is_composing());
  }
  EXPECT_EQ(win_sim::OutstandingInputContexts(), 0);
}

TEST_F(OsrImeHandlerTest, ConvertedJapaneseClausesAreUnderlinedByTarget) {
  const auto script = win_sim::JapaneseComposition();
  Compose(script[3]);  // "今日は晴れ", first clause being converted
  // The target clause, characters 0 to 3, gets the thick line, the rest up to 5 stays thin, and
  // the cursor is reported at 3.
  EXPECT_EQ(last_underlines_, (std::vector<Underline>{{0, 3, true}, {3, 5, false}}));
  EXPECT_EQ(last_start_, 3);
}

TEST_F(OsrImeHandlerTest, CancelDiscardsTheCompositionInTheIme) {
  Compose(win_sim::JapaneseComposition()[2]);
  ASSERT_TRUE(handler_->is_composing());
  handler_->CancelIME();
  EXPECT_FALSE(handler_->is_composing());
  EXPECT_TRUE(win_sim::GetImeComposition(hwnd_).composition.empty());
  EXPECT_TRUE(win_sim::GetImeComposition(hwnd_).result.empty());
  // The simulator logs each IMM call; among them the cancel must notify the IME with these
  // composition-cancel arguments.
  const auto calls = win_sim::ImmCalls();
  ASSERT_FALSE(calls.empty());
  bool notified = false;
  for (const auto& call : calls) {
    if (call.function == "ImmNotifyIME") {
      EXPECT_EQ(call.arguments, "NI_COMPOSITIONSTR, CPS_CANCEL, 0");
      notified = true;
    }
  }
  EXPECT_TRUE(notified);

  // Not composing: nothing to cancel in the IME.
  const size_t before = win_sim::ImmCalls().size();
  // The handler is no longer composing, so this second cancel makes no IMM call at all.
  handler_->CancelIME();
  EXPECT_EQ(win_sim::ImmCalls().size(), before);
}

TEST_F(OsrImeHandlerTest, DisableCompletesAndDetachesUntilEnabled) {
  Compose(win_sim::ChineseComposition()[2]);
  handler_->DisableIME();
  EXPECT_FALSE(handler_->is_composing());
  // Disabling completes rather than discards: the pending composition becomes the IME's result.
  EXPECT_EQ(win_sim::GetImeComposition(hwnd_).result, L"zhongwen");
  EXPECT_FALSE(win_sim::HasInputContext(hwnd_));

  // Without an input context nothing is read.
  win_sim::SetImeComposition(hwnd_, {L"abc", {}, {}, 0, L"x"});
  CefString text;
  std::vector<CefCompositionUnderline> underlines;
  int start = 0;
  EXPECT_FALSE(handler_->GetResult(GCS_RESULTSTR, text));
  EXPECT_FALSE(handler_->GetComposition(GCS_COMPSTR, text, underlines, start));

  handler_->EnableIME();
  EXPECT_TRUE(win_sim::HasInputContext(hwnd_));
  EXPECT_TRUE(handler_->GetResult(GCS_RESULTSTR, text));
  EXPECT_EQ(text.ToWString(), L"x");
}

TEST_F(OsrImeHandlerTest, NothingIsReadWhenTheMessageDoesNotAnnounceIt) {
  win_sim::SetImeComposition(hwnd_, {L"abc", {}, {}, 0, L"x"});
  CefString text = "kept";
  // GCS_COMPSTR announces no result, so GetResult returns false without writing to text, which
  // keeps its earlier value.
  EXPECT_FALSE(handler_->GetResult(GCS_COMPSTR, text));
  EXPECT_EQ(text.ToString(), "kept");
  // An empty result string is no result.
  win_sim::SetImeComposition(hwnd_, {L"abc", {}, {}, 0, L""});
  EXPECT_FALSE(handler_->GetResult(GCS_RESULTSTR, text));
}

TEST_F(OsrImeHandlerTest, CandidateWindowFollowsTheCaret) {
  // Characters 10 to 13 of the page's text are being composed.
  const std::vector<CefRect> bounds = {
      {40, 100, 16, 20}, {56, 100, 16, 20}, {72, 100, 16, 20}, {88, 100, 16, 20}};
  // The range 10 to 14 maps the page's characters one to one onto the four bounds, each 16 pixels
  // wide on the row at y 100.
  handler_->ChangeCompositionRange(CefRange(10, 14), bounds);

  struct Case {
    int caret;
    int expected_bound;  // -1: the candidate window stays where it was
  };
  // The caret picks a bound by its offset from the range start, or by its own value when below the
  // start: 12 gives 12 - 10 = 2 and 3 gives 3, while 14 and 40 land past the fourth bound.
  const Case cases[] = {
      {-1, 0},   // no caret: the range's start
      {12, 2},   // made relative to the range
      {3, 3},    // below the range start: used as it is
      {13, 3},
      {14, -1},  // beyond the known characters
      {40, -1},
  };
  CANDIDATEFORM last = {};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caret);
    handler_->UpdateCaretPosition(c.caret);
    auto candidate = win_sim::CandidateWindow(hwnd_);
    ASSERT_TRUE(candidate.has_value());
    if (c.expected_bound >= 0) {
      const CefRect& r = bounds[c.expected_bound];
      EXPECT_EQ(candidate->dwIndex, 0u);
      // CFS_EXCLUDE with the character's rectangle as rcArea keeps the candidate list off the
      // character being composed.
      EXPECT_EQ(candidate->dwStyle, CFS_EXCLUDE);
      EXPECT_EQ(candidate->ptCurrentPos.x, r.x);
      EXPECT_EQ(candidate->ptCurrentPos.y, r.y);
      EXPECT_EQ(candidate->rcArea.left, r.x);
      EXPECT_EQ(candidate->rcArea.top, r.y);
      EXPECT_EQ(candidate->rcArea.right, r.x + r.width);
      EXPECT_EQ(candidate->rcArea.bottom, r.y + r.height);
      last = *candidate;
    } else {
      EXPECT_EQ(candidate->ptCurrentPos.x, last.ptCurrentPos.x);
      EXPECT_EQ(candidate->rcArea.right, last.rcArea.right);
    }
  }
  EXPECT_EQ(win_sim::OutstandingInputContexts(), 0);
}

TEST_F(OsrImeHandlerTest, CandidateWindowStaysWithoutTheFocus) {
  SetFocus(nullptr);
  handler_->ChangeCompositionRange(CefRange(0, 1), {{5, 6, 7, 8}});
  // Without the focus no candidate window is placed at all.
  EXPECT_FALSE(win_sim::CandidateWindow(hwnd_).has_value());
}

}  // namespace
