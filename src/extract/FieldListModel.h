#pragma once
// A plain form selector and field list: what the console tool and the tests use
// where the window has its combo box and list view.

#include <string>
#include <vector>

#include "Ports.h"

namespace ql {

class FieldListModel : public IFormFieldList {
public:
    struct Item {
        std::string caption;
        char typeCode = '$';
        bool checked = false;
    };

    void SetFormSelectorText(const std::string& text) override;
    void LoadFieldList() override;
    int FieldItemCount() const override { return static_cast<int>(items_.size()); }
    std::string FieldItemCaption(int index) const override;
    char FieldItemTypeCode(int index) const override;
    void CheckFieldItem(int index) override;

    // Selector position (0..32), or -1 when no entry is selected.
    int SelectedPosition() const { return selected_; }
    const std::string& SelectorText() const { return text_; }
    const std::vector<Item>& Items() const { return items_; }

private:
    std::string text_;
    int selected_ = -1;
    std::vector<Item> items_;
};

// Selector position (0..32) of the first offered form whose name begins with
// `text`, ASCII letter case ignored; -1 when none does or the text is empty.
int FirstOfferedFormStartingWith(const std::string& text);

}  // namespace ql
