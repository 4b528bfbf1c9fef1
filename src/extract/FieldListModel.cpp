#include "extract/FieldListModel.h"

#include <cstdint>

#include "catalogue/uSchema.h"
#include "values/StringHelpers.h"

namespace ql {

int FirstOfferedFormStartingWith(const std::string& text) {
    if (text.empty()) return -1;
    const std::string wanted = UpperCaseAscii(text);
    for (int position = 0; position < kOfferedFormCount; ++position) {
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
    items_.clear();
    if (selected_ < 0) return;
    std::vector<std::string> entries;
    GetFormFields(static_cast<std::uint8_t>(selected_ + kFirstOfferedForm), entries);
    items_.reserve(entries.size());
    for (const std::string& entry : entries) {
        if (entry.empty()) {
            items_.push_back(Item{});
        } else {
            items_.push_back(Item{entry.substr(1), entry.front(), false});
        }
    }
}

std::string FieldListModel::FieldItemCaption(int index) const {
    if (index < 0 || index >= FieldItemCount()) return {};
    return items_[index].caption;
}

char FieldListModel::FieldItemTypeCode(int index) const {
    if (index < 0 || index >= FieldItemCount()) return '\0';
    return items_[index].typeCode;
}

void FieldListModel::CheckFieldItem(int index) {
    if (index < 0 || index >= FieldItemCount()) return;
    items_[index].checked = true;
}

}  // namespace ql
