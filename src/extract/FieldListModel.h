#pragma once
// The form selector's text and the field list of the form it names, with the check
// marks: what a run works on and what the window shows.

#include <string>
#include <vector>

namespace ql {

class FieldListModel {
public:
    struct Item {
        std::string caption;
        char typeCode = '$';
        bool checked = false;
    };

    void SetFormSelectorText(const std::string& text);
    void LoadFieldList();
    int FieldItemCount() const { return static_cast<int>(items_.size()); }
    std::string FieldItemCaption(int index) const;
    char FieldItemTypeCode(int index) const;
    void CheckFieldItem(int index) { SetChecked(index, true); }
    void SetChecked(int index, bool checked);
    int CheckedCount() const;

    // Selector position (0..32), or -1 when no entry is selected.
    int SelectedPosition() const { return selected_; }
    const std::string& SelectorText() const { return text_; }
    // The name of the selected form; empty when none is selected.
    std::string SelectedFormName() const;
    const std::vector<Item>& Items() const { return items_; }
    // Changes with every LoadFieldList, so that a view knows when to rebuild.
    unsigned Revision() const { return revision_; }

private:
    std::string text_;
    int selected_ = -1;
    std::vector<Item> items_;
    unsigned revision_ = 0;
};

// Selector position (0..32) of the first offered form whose name begins with
// `text`, ASCII letter case ignored; -1 when none does or the text is empty.
int FirstOfferedFormStartingWith(const std::string& text);

}  // namespace ql
