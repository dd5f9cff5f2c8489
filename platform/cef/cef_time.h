// The engine's time types: a calendar time, and a base time in microseconds since
// 1601-01-01 00:00:00 UTC.
#pragma once

#include <cstdint>
#include <ctime>

typedef struct {
  int year;
  int month;         // 1 to 12
  int day_of_week;   // 0 Sunday
  int day_of_month;  // 1 to 31
  int hour;
  int minute;
  int second;
  int millisecond;
} cef_time_t;

typedef struct {
  int64_t val;
} cef_basetime_t;

using CefBaseTime = cef_basetime_t;

// UTC calendar time of a base time; 0 on failure.
extern "C" int cef_time_from_basetime(const cef_basetime_t from, cef_time_t* to);
// Seconds since 1970 of a calendar time (UTC); 0 on failure.
extern "C" int cef_time_to_timet(const cef_time_t* cef_time, time_t* time);
