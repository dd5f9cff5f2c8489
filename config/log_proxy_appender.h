// The root logger's appender: keeps formatted log records in memory until the page asks for them,
// then sends them to the page's renderer as "AddLogAppender" process messages.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include <log4cxx/appenderskeleton.h>

#include "platform/cef/cef_browser.h"

// One record on its way to the page: the level name in lower case ("info", "warn", ...) and the
// line formatted by the appender's layout.
struct LogEntry {
  std::string level;
  std::string line;
};

class LogProxyAppender : public log4cxx::AppenderSkeleton {
 public:
  // log4cxx's class identity (the declaration its object macros make), so that the appender found
  // by name can be cast to this class.
  class ClazzLogProxyAppender : public log4cxx::helpers::Class {
   public:
    log4cxx::LogString getName() const override { return LOG4CXX_STR("LogProxyAppender"); }
    log4cxx::helpers::Object* newInstance() const override { return new LogProxyAppender(); }
  };
  const log4cxx::helpers::Class& getClass() const override;
  static const log4cxx::helpers::Class& getStaticClass();
  static const log4cxx::helpers::ClassRegistration& registerClass();

  const void* cast(const log4cxx::helpers::Class& clazz) const override {
    if (&clazz == &LogProxyAppender::getStaticClass()) return this;
    return log4cxx::AppenderSkeleton::cast(clazz);
  }
  bool instanceof(const log4cxx::helpers::Class& clazz) const override {
    return cast(clazz) != nullptr;
  }

  LogProxyAppender();
  ~LogProxyAppender() override;

  // The root logger's appender named "AddLogAppender", when there is one and it is of this class.
  static std::shared_ptr<LogProxyAppender> FindRootAppender();

  // Adds a record received from the browser process (renderer side). Does nothing when the root
  // logger has no such appender.
  static void AddLogEntry(const std::string& level, const std::string& line);

  // Sends and removes all buffered records through the browser's main frame. Without a browser,
  // or while the browser has no main frame, the records stay buffered.
  void Flush();

  // Sets (or, with null, clears) the browser that Flush sends to, and turns on flushing after
  // every new record.
  void SetBrowser(CefRefPtr<CefBrowser> browser);

  // A browser is closing: when it is the one Flush sends to, clears it as SetBrowser with null
  // does; any other browser leaves the page's log stream alone.
  void ReleaseBrowser(CefRefPtr<CefBrowser> closing);

  // Takes every buffered record, leaving none (the renderer's page log sender).
  std::vector<LogEntry> TakeEntries();

  void close() override {}
  bool requiresLayout() const override { return false; }

 protected:
  void append(const log4cxx::spi::LoggingEventPtr& event, log4cxx::helpers::Pool& pool) override;

 private:
  std::vector<LogEntry> entries_;
  std::mutex entries_lock_;  // guards entries_, browser_ and auto_flush_
  CefRefPtr<CefBrowser> browser_;
  bool auto_flush_ = false;
};

LOG4CXX_PTR_DEF(LogProxyAppender);
