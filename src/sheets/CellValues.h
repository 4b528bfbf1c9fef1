#pragma once
// How a workbook's numbers read as text: plain decimals, and dates as MMDDYYYY from the
// serial day numbers that spreadsheets keep.

#include <optional>
#include <string>
#include <string_view>

namespace ql {

// A whole number as its digits; otherwise the shortest decimal that reads back as the
// same double, never with an exponent ("0.00001", not "1e-05").
std::string NumberText(double value);
// The number of a cell's value ("1.5E-3", " 12 "); none when it is not a finite number.
std::optional<double> ParseNumber(std::string_view text);

// The day of a serial number as "MMDDYYYY" (its fraction, a time of day, ignored): the
// 1900 system counts 1 as 01/01/1900 and keeps the day 02/29/1900 that never was; the
// 1904 system counts 0 as 01/01/1904. None outside 1900 .. 9999.
std::optional<std::string> DateText(double serial, bool date1904);
// The serial number of "MMDDYYYY"; none when it is no such date.
std::optional<double> DateSerial(std::string_view mmddyyyy, bool date1904);
// "YYYY-MM-DD" (a time after it ignored) as "MMDDYYYY"; none when it is no such date.
std::optional<std::string> IsoDateText(std::string_view iso);

// Whether a number format shows a date: the built-in formats 14 to 22 and 45 to 47, or a
// format code with a day, month or year outside quoted text and brackets that is not an
// elapsed time.
bool IsDateFormat(int numFmtId, std::string_view formatCode);

}  // namespace ql
