/*
 * Checks the form selector's prefix lookup and how FieldListModel fills and resets its field items
 * from the catalogue. Each test builds a fresh model, sets the selector text and then calls
 * LoadFieldList.
 */
#include "extract/FieldListModel.h"

#include <gtest/gtest.h>

#include "catalogue/uSchema.h"

namespace ql {
namespace {

TEST(FieldListModel, SelectorFindsTheFirstOfferedFormStartingWithTheText) {
    // "w-2" finds the same entry as "W-2", so the match ignores case; "1" and "1094" both land on
    // position 0; "W-2 " fails because the trailing blank is part of the prefix.
    const std::pair<std::string, int> cases[] = {
        {"W-2", 30},     {"w-2", 30}, {"W-2C", 31}, {"W-2G", 32},   {"1098", 5},
        {"1098-E", 7},   {"1094", 0}, {"1", 0},     {"5498-S", 29}, {"ALE", -1},
        {"Clients", -1}, {"", -1},    {"W-2 ", -1}};
    for (const auto& [text, position] : cases) {
        EXPECT_EQ(FirstOfferedFormStartingWith(text), position) << text;
    }
}

TEST(FieldListModel, LoadsOneUncheckedItemPerCatalogueField) {
    FieldListModel model;
    model.SetFormSelectorText("1098-E");
    model.LoadFieldList();
    // Item 11 is the taxpayer id typed 'N' and item 14 is typed 'c'; ProblemAdviceTest relies on
    // the same two indexes.
    ASSERT_EQ(model.FieldItemCount(), 19);
    EXPECT_EQ(model.FieldItemCaption(11), "Taxpayer id");
    EXPECT_EQ(model.FieldItemTypeCode(11), 'N');
    EXPECT_EQ(model.FieldItemTypeCode(14), 'c');
    for (const auto& item : model.Items()) EXPECT_FALSE(item.checked);

    model.CheckFieldItem(14);
    EXPECT_TRUE(model.Items()[14].checked);
    // Reloading rebuilds every item unchecked, so a check does not survive LoadFieldList.
    model.LoadFieldList();
    EXPECT_FALSE(model.Items()[14].checked);
}

TEST(FieldListModel, NoSelectionGivesAnEmptyList) {
    FieldListModel model;
    model.SetFormSelectorText("NOT A FORM");
    model.LoadFieldList();
    EXPECT_EQ(model.SelectedPosition(), -1);
    EXPECT_EQ(model.FieldItemCount(), 0);
    // An index with no item gives an empty caption rather than throwing.
    EXPECT_EQ(model.FieldItemCaption(0), "");
    model.CheckFieldItem(3);  // out of range: ignored
}

}  // namespace
}  // namespace ql
