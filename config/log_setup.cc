/*
 * Sets up log4cxx. SetUpRootAppender attaches a single LogProxyAppender to the root logger, and
 * four getters each fetch a named logger once into a function-local static and return it
 * afterwards.
 */
#include "config/log_setup.h"

#include <mutex>

#include <log4cxx/level.h>
#include <log4cxx/patternlayout.h>

#include "config/log_proxy_appender.h"

void SetUpRootAppender() {
  // Holding the lock makes the lookup and the add one step, so simultaneous first calls add a
  // single appender.
  static std::mutex setup_lock;
  std::lock_guard<std::mutex> lock(setup_lock);
  log4cxx::LoggerPtr root = log4cxx::Logger::getRootLogger();
  if (root->getAppender(kLogAppenderName)) return;
  auto layout = std::make_shared<log4cxx::PatternLayout>(kLogPattern);
  auto appender = std::make_shared<LogProxyAppender>();
  appender->setName(kLogAppenderName);
  appender->setLayout(layout);
  // Events below INFO, such as DEBUG, never reach the appender.
  appender->setThreshold(log4cxx::Level::getInfo());
  root->addAppender(appender);
}

log4cxx::LoggerPtr MainLogger() {
  static log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("com.orvel.oc.Main");
  return logger;
}

log4cxx::LoggerPtr TriggerHandlerLogger() {
  static log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("com.orvel.oc.TriggerHandler");
  return logger;
}

log4cxx::LoggerPtr ClientHandlerLogger() {
  static log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("com.orvel.oc.ClientHandler");
  return logger;
}

log4cxx::LoggerPtr FileDownloaderLogger() {
  static log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("com.orvel.oc.FileDownloader");
  return logger;
}

namespace {

// The loggers exist from library load on, like the appender's class registration.
[[maybe_unused]] const bool loggers_built = [] {
  // Calling each getter during static initialisation creates its logger when the library loads.
  MainLogger();
  TriggerHandlerLogger();
  ClientHandlerLogger();
  FileDownloaderLogger();
  return true;
}();

}  // namespace
