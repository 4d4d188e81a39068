#pragma once

#include <cstdint>

// A date and time as the system keeps it: days since 1899-12-30 with the time
// of day as the fraction, local time. 0.0 often stands for "no date".
using TDateTime = double;

constexpr TDateTime NullDate = 0.0;
constexpr double MSecsPerDay = 86400000.0;

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

// The Try forms return false for a value that is no calendar date or time
// (day 0, month 13, hour 24, ...); the plain forms throw EConvertError.
bool TryEncodeDate(int year, int month, int day, TDateTime& result);
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& result);
bool TryEncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec, TDateTime& result);
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int min, int sec, int msec);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec);

struct TDateTimeParts {
    int Year { 1899 };
    int Month { 12 };
    int Day { 30 };
    int Hour { 0 };
    int Minute { 0 };
    int Second { 0 };
    int MSec { 0 };
    int DayOfWeek { 7 }; // 1 = Sunday ... 7 = Saturday
};

// Rounds to the nearest millisecond before splitting, so that a time encoded
// as 14:05:09 never decodes as 14:05:08.999. Values outside the years 1 to
// 9999 (and NaN) decode as 1899-12-30 00:00:00.
TDateTimeParts DecodeDateTime(TDateTime value);
// False, parts untouched, for a value outside the years 1 to 9999 or NaN.
bool TryDecodeDateTime(TDateTime value, TDateTimeParts& parts);
// As TryDecodeDateTime, but EConvertError naming the value where it fails:
// a value that is no date must not pass for 30.12.1899.
TDateTimeParts DecodeValidDateTime(TDateTime value);
// Both throw EConvertError for a value outside the years 1 to 9999 or NaN.
void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& min, int& sec, int& msec);

TDateTime DateOf(TDateTime value);
TDateTime TimeOf(TDateTime value);
