#pragma once
// The form table and the field catalogue of reporting year 2019.
// A field entry is one string: its first character is the field type code,
// the rest is the field's caption ("$Client ID", "cRents").

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ql {

inline constexpr int kReportingYear = 2019;
inline constexpr int kFormCount = 36;
// The form selector offers form indices 3..35; selector position p is form index p + 3.
inline constexpr int kFirstOfferedForm = 3;
inline constexpr int kOfferedFormCount = kFormCount - kFirstOfferedForm;

extern const std::array<std::string_view, kFormCount> FormNames;

// Appends the field entries of form `formIndex` to `list`, in catalogue order.
// An index above 35 appends nothing.
void GetFormFields(std::uint8_t formIndex, std::vector<std::string>& list);

// Convenience over the two above.
std::vector<std::string> FormFields(int formIndex);
// Form index of a name equal (case significant) to a table entry, or nothing.
std::optional<int> FindFormIndex(std::string_view name);

}  // namespace ql
