/*
 * Buffers log records from two sources and forwards them to the page: root logger events arrive
 * through append, and records from the other process arrive through AddLogEntry. Both push under
 * entries_lock_, but they call Flush only after SetBrowser or ReleaseBrowser has turned
 * auto_flush_ on. Until then, records wait for TakeEntries or a later Flush. Flush copies the
 * browser and swaps the buffer out under the lock, then sends one process message per record
 * outside it.
 */
#include "config/log_proxy_appender.h"

#include <utility>

#include <log4cxx/helpers/transcoder.h>
#include <log4cxx/layout.h>
#include <log4cxx/logger.h>
#include <log4cxx/spi/loggingevent.h>

#include "platform/cef/cef_process_message.h"
#include "platform/cef/cef_values.h"
#include "common/text_util.h"

IMPLEMENT_LOG4CXX_OBJECT(LogProxyAppender)

namespace {
constexpr char kAppenderName[] = "AddLogAppender";
}  // namespace

LogProxyAppender::LogProxyAppender() = default;
LogProxyAppender::~LogProxyAppender() = default;

std::shared_ptr<LogProxyAppender> LogProxyAppender::FindRootAppender() {
  log4cxx::AppenderPtr appender =
      log4cxx::Logger::getRootLogger()->getAppender(log4cxx::LogString(kAppenderName));
  if (!appender) return nullptr;
  // Gives null when the appender under that name is of another class.
  return log4cxx::cast<LogProxyAppender>(appender);
}

void LogProxyAppender::AddLogEntry(const std::string& level, const std::string& line) {
  std::shared_ptr<LogProxyAppender> appender = FindRootAppender();
  if (!appender) return;
  bool flush;
  {
    std::lock_guard<std::mutex> lock(appender->entries_lock_);
    appender->entries_.push_back({level, line});
    flush = appender->auto_flush_;
  }
  // Flush is called after the lock is released because it takes entries_lock_ itself, and
  // std::mutex is not recursive.
  if (flush) appender->Flush();
}

void LogProxyAppender::append(const log4cxx::spi::LoggingEventPtr& event,
                              log4cxx::helpers::Pool& pool) {
  log4cxx::LogString formatted;
  if (log4cxx::LayoutPtr layout = getLayout()) {
    layout->format(formatted, event, pool);
  } else {
    formatted = event->getRenderedMessage();
  }
  std::string line;
  std::string level;
  log4cxx::helpers::Transcoder::encode(formatted, line);
  log4cxx::helpers::Transcoder::encode(event->getLevel()->toString(), level);
  // Turns "INFO" into "info", the form LogEntry documents.
  level = client::ToLower(level);

  bool flush;
  {
    std::lock_guard<std::mutex> lock(entries_lock_);
    entries_.push_back({std::move(level), std::move(line)});
    flush = auto_flush_;
  }
  if (flush) Flush();
}

void LogProxyAppender::Flush() {
  CefRefPtr<CefBrowser> target;
  std::vector<LogEntry> records;
  {
    std::lock_guard<std::mutex> lock(entries_lock_);
    if (!browser_) return;
    target = browser_;
    records.swap(entries_);
  }
  // With no browser, Flush has already returned before the swap, so the records stayed in
  // entries_.
  if (records.empty()) return;

  CefRefPtr<CefFrame> frame = target->GetMainFrame();
  if (!frame) {
    // Put the records back in front of any that arrived meanwhile.
    std::lock_guard<std::mutex> lock(entries_lock_);
    records.insert(records.end(), std::make_move_iterator(entries_.begin()),
                   std::make_move_iterator(entries_.end()));
    entries_.swap(records);
    return;
  }
  // Sending happens outside the lock, so a record logged meanwhile is appended to entries_ instead
  // of blocking.
  for (const LogEntry& record : records) {
    CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(kAppenderName);
    CefRefPtr<CefListValue> arguments = message->GetArgumentList();
    arguments->SetSize(2);
    arguments->SetString(0, record.level);
    arguments->SetString(1, record.line);
    frame->SendProcessMessage(PID_RENDERER, message);
  }
}

void LogProxyAppender::SetBrowser(CefRefPtr<CefBrowser> new_browser) {
  CefRefPtr<CefBrowser> old_browser;  // released after the lock, in case releasing logs
  std::lock_guard<std::mutex> lock(entries_lock_);
  old_browser = std::move(browser_);
  browser_ = std::move(new_browser);
  // A null browser turns auto-flush on too. Each Flush then returns at once and the records stay
  // buffered.
  auto_flush_ = true;
}

void LogProxyAppender::ReleaseBrowser(CefRefPtr<CefBrowser> closing) {
  CefRefPtr<CefBrowser> old_browser;  // released after the lock, in case releasing logs
  std::lock_guard<std::mutex> lock(entries_lock_);
  if (!closing || !browser_ || !browser_->IsSame(closing)) return;
  old_browser = std::move(browser_);
  auto_flush_ = true;
}

std::vector<LogEntry> LogProxyAppender::TakeEntries() {
  std::lock_guard<std::mutex> lock(entries_lock_);
  std::vector<LogEntry> taken;
  taken.swap(entries_);
  return taken;
}
