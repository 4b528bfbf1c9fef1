#pragma once
// Value normalisers: each rewrites the value in place and never fails.

#include <string>
#include <string_view>

#include "RegionalSettings.h"

namespace ql {

void CleanCurrency(std::string& value, char typeCode);  // codes 'C' and 'c'
void CleanWholeNumber(std::string& value, const RegionalSettings& settings);
void CleanFloat(std::string& value);
void CleanTinType(std::string& value);
void CleanIndicator(std::string& value);
void CleanSsn(std::string& value);
// tinType receives "EIN", "SSN", "N/A" or empty.
void CleanTin(std::string& value, std::string& tinType);
void CleanYear(std::string& value);
void CleanDate(std::string& value, const RegionalSettings& settings, int currentYear);
// What CleanDate makes of a value, read where it lies: the date as MMDDYYYY, or empty.
std::string CleanedDate(std::string_view value, const RegionalSettings& settings, int currentYear);

}  // namespace ql
