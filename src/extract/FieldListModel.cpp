/*
 * Holds the selector's text, the offered form that text matches, and that form's fields with their
 * check marks. SetFormSelectorText picks the form by prefix, and LoadFieldList must then run to
 * rebuild the items; the index accessors answer empty values out of range.
 */
#include "extract/FieldListModel.h"

#include <cstdint>

#include "catalogue/uSchema.h"
#include "values/StringHelpers.h"

namespace ql {

int FirstOfferedFormStartingWith(const std::string& text) {
    if (text.empty()) return -1;
    const std::string wanted = UpperCaseAscii(text);
    for (int position = 0; position < kOfferedFormCount; ++position) {
        // Position 0 is FormNames[kFirstOfferedForm]; a text longer than a name never matches,
        // because compare then sees fewer characters than wanted.
        const std::string name = UpperCaseAscii(FormNames[position + kFirstOfferedForm]);
        if (name.compare(0, wanted.size(), wanted) == 0) return position;
    }
    return -1;
}

void FieldListModel::SetFormSelectorText(const std::string& text) {
    text_ = text;
    selected_ = FirstOfferedFormStartingWith(text);
}

// With no form selected the list stays empty.
void FieldListModel::LoadFieldList() {
    // The revision rises even when no form is selected, so a view rebuilds for the emptied list
    // too.
    ++revision_;
    items_.clear();
    if (selected_ < 0) return;
    std::vector<std::string> entries;
    GetFormFields(static_cast<std::uint8_t>(selected_ + kFirstOfferedForm), entries);
    items_.reserve(entries.size());
    for (const std::string& entry : entries) {
        // An entry's first character is its type code and the rest its caption, e.g. "$Name" gives
        // '$' and "Name"; an empty entry becomes a default item.
        if (entry.empty()) {
            items_.push_back(Item{});
        } else {
            items_.push_back(Item{entry.substr(1), entry.front(), false});
        }
    }
}

std::string FieldListModel::FieldItemCaption(int index) const {
    if (index < 0 || index >= FieldItemCount()) return {};
    return items_[static_cast<std::size_t>(index)].caption;
}

char FieldListModel::FieldItemTypeCode(int index) const {
    if (index < 0 || index >= FieldItemCount()) return '\0';
    return items_[static_cast<std::size_t>(index)].typeCode;
}

void FieldListModel::SetChecked(int index, bool checked) {
    if (index < 0 || index >= FieldItemCount()) return;
    items_[static_cast<std::size_t>(index)].checked = checked;
}

int FieldListModel::CheckedCount() const {
    int count = 0;
    for (const Item& item : items_) count += item.checked ? 1 : 0;
    return count;
}

std::string FieldListModel::SelectedFormName() const {
    if (selected_ < 0) return {};
    return std::string(FormNames[static_cast<std::size_t>(selected_ + kFirstOfferedForm)]);
}

}  // namespace ql
