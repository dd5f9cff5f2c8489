// The log4cxx set-up: the root logger's one appender and the system's named loggers.
#pragma once

#include <log4cxx/logger.h>

inline constexpr char kLogPattern[] = "%d [%t] %-5p %c - %m%n";
inline constexpr char kLogAppenderName[] = "AddLogAppender";

// Adds a LogProxyAppender named "AddLogAppender" (pattern layout above, threshold INFO) to the root
// logger. A second call finds it there and adds nothing.
void SetUpRootAppender();

// The named loggers, built when the library loads.
log4cxx::LoggerPtr MainLogger();            // "com.orvel.oc.Main"
log4cxx::LoggerPtr TriggerHandlerLogger();  // "com.orvel.oc.TriggerHandler"
log4cxx::LoggerPtr ClientHandlerLogger();   // "com.orvel.oc.ClientHandler"
log4cxx::LoggerPtr FileDownloaderLogger();  // "com.orvel.oc.FileDownloader"
