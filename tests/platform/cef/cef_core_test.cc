/*
 * Checks the base pieces: reference counting frees an object with its last CefRefPtr, CefString
 * converts between UTF-8 and wide text, logging drops records below the captured minimum level,
 * and a failed CHECK ends the process with the condition text.
 */
#include <gtest/gtest.h>

#include "platform/cef/cef_base.h"
#include "platform/cef/cef_logging.h"
#include "platform/cef/cef_string.h"
#include "platform/cef/sim/log_sink.h"

namespace {

// Sets the flag it was given from its destructor, so the test sees exactly when the object is
// freed.
class Counted : public CefBaseRefCounted {
 public:
  explicit Counted(bool* deleted) : deleted_(deleted) {}
  ~Counted() override { *deleted_ = true; }

 private:
  bool* deleted_;
  IMPLEMENT_REFCOUNTING(Counted);
};

TEST(CefRefPtrTest, DeletesWithTheLastReference) {
  bool deleted = false;
  {
    CefRefPtr<Counted> a(new Counted(&deleted));
    EXPECT_TRUE(a->HasOneRef());
    {
      CefRefPtr<Counted> b = a;
      EXPECT_FALSE(a->HasOneRef());
      // Moving transfers the reference without adding one, so b becomes null while a still shares
      // ownership with c until c leaves scope.
      CefRefPtr<Counted> c = std::move(b);
      EXPECT_FALSE(b);
    }
    EXPECT_TRUE(a->HasOneRef());
    EXPECT_FALSE(deleted);
  }
  EXPECT_TRUE(deleted);
}

TEST(CefStringTest, ConvertsBetweenUtf8AndWide) {
  CefString s(std::wstring(L"Prüfung ✓"));
  EXPECT_EQ(s.ToString(), "Prüfung ✓");
  EXPECT_EQ(CefString("Prüfung ✓").ToWString(), L"Prüfung ✓");
  EXPECT_TRUE(CefString().empty());
}

TEST(CefLoggingTest, FiltersBelowTheMinimumLevel) {
  // Captures records at WARNING and above while capture lives; INFO is filtered out, leaving two
  // records.
  cef_sim::ScopedLogCapture capture(cef_logging::LOGGING_WARNING);
  LOG(INFO) << "dropped";
  LOG(WARNING) << "kept " << 1;
  LOG(ERROR) << "kept " << 2;
  auto records = capture.records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].message, "kept 1");
  EXPECT_EQ(records[1].severity, cef_logging::LOGGING_ERROR);
}

TEST(CefLoggingDeathTest, FailedCheckNamesTheCondition) {
  int value = 1;
  // EXPECT_DEATH runs the statement in a child process and matches its output against the message.
  EXPECT_DEATH(CHECK(value == 2), "Check failed: value == 2");
}

}  // namespace
