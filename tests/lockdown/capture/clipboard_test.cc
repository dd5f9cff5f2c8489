/*
 * Tests ClearClipboard against a simulated Windows clipboard. The simulation is reset before and
 * after each test, so no text, owner or open state carries over between tests. The cases cover a
 * successful clear, a clipboard held open by another program, a failing EmptyClipboard and a
 * failing CloseClipboard. The last case checks that OpenClipboard lets only one thread hold the
 * clipboard at a time.
 */
#include <gtest/gtest.h>

#include <thread>

#include "lockdown/orvel_clipboard.h"
#include "platform/win/clipboard.h"
#include "platform/win/errhandlingapi.h"
#include "platform/win/sim/clipboard_sim.h"
#include "platform/win/winerror.h"

namespace {

class ClipboardTest : public testing::Test {
 protected:
  void SetUp() override { win_sim::ResetClipboard(); }
  void TearDown() override { win_sim::ResetClipboard(); }
};

TEST_F(ClipboardTest, ClearEmptiesAndLeavesNoOwner) {
  win_sim::SetClipboardText("answer key");
  EXPECT_TRUE(ClearClipboard(true));
  EXPECT_FALSE(win_sim::ClipboardHasContent());
  EXPECT_EQ(win_sim::ClipboardOwner(), nullptr);
  EXPECT_FALSE(win_sim::ClipboardOwnedByOtherProgram());
  EXPECT_FALSE(win_sim::IsClipboardOpen());
}

TEST_F(ClipboardTest, ClipboardHeldByAnotherProgramIsLeftUntouched) {
  win_sim::SetClipboardText("answer key");
  win_sim::HoldClipboardOpenByOtherProgram(true);
  EXPECT_FALSE(ClearClipboard(false));
  EXPECT_EQ(win_sim::ClipboardText(), "answer key");
  EXPECT_TRUE(win_sim::ClipboardOwnedByOtherProgram());
}

TEST_F(ClipboardTest, FailedEmptyingIsReportedAndTheClipboardIsClosed) {
  win_sim::SetClipboardText("answer key");
  // The injected failure applies only to the next EmptyClipboard call, which is why the second
  // ClearClipboard below succeeds.
  win_sim::FailNextEmptyClipboard(ERROR_ACCESS_DENIED);
  EXPECT_FALSE(ClearClipboard(true));
  EXPECT_EQ(win_sim::ClipboardText(), "answer key");
  EXPECT_FALSE(win_sim::IsClipboardOpen()) << "what was opened is always closed";
  EXPECT_TRUE(ClearClipboard(true)) << "a later request works again";
}

TEST_F(ClipboardTest, FailedClosingIsReported) {
  // No text is set, so the false result here comes only from the injected close failure.
  win_sim::FailNextCloseClipboard(ERROR_ACCESS_DENIED);
  EXPECT_FALSE(ClearClipboard(true));
}

TEST_F(ClipboardTest, ClipboardIsOpenForOneThreadAtATime) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  bool opened_elsewhere = true;
  DWORD error = 0;
  // The second OpenClipboard runs on another thread while this thread holds the clipboard.
  // GetLastError is read on that same thread because the error code is kept per thread.
  std::thread([&] {
    opened_elsewhere = OpenClipboard(nullptr) != FALSE;
    error = GetLastError();
  }).join();
  EXPECT_FALSE(opened_elsewhere);
  EXPECT_EQ(error, ERROR_ACCESS_DENIED);
  EXPECT_TRUE(CloseClipboard());
  EXPECT_FALSE(CloseClipboard()) << "closing a clipboard that is not open fails";
  EXPECT_FALSE(EmptyClipboard()) << "emptying needs the clipboard open";
}

}  // namespace
