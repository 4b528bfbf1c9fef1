/*
 * Tests TAutoSize, a marker whose rectangle's bottom-right corner sets its owner's client size.
 * SizedWindow creates a marker and then gives itself a fixed or resizable 500x400, so the tests
 * run for both kinds of window. Before the first show, the window keeps the size it was given; the
 * first show then resizes it to the marker corner. Later shows, SetBounds calls after showing and
 * a lone hide event leave the size alone.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QShowEvent>
#include <QWidget>

#include "ui/AutoSize.h"

namespace ql::testing {
namespace {

// A window that sizes itself in its create step and counts the show events it gets.
class SizedWindow : public QWidget {
public:
    explicit SizedWindow(bool fixed) {
        // The corner is at 198+2 and 98+2, so the first show gives 200x100.
        marker = new TAutoSize(this, QRect(198, 98, 2, 2));
        if (fixed) {
            setFixedSize(500, 400);
        } else {
            resize(500, 400);
        }
    }
    TAutoSize* marker = nullptr;
    int shows = 0;

protected:
    void showEvent(QShowEvent* event) override {
        ++shows;
        QWidget::showEvent(event);
    }
};

class AutoSizeTest : public ::testing::TestWithParam<bool> {};

TEST_P(AutoSizeTest, FirstShowGivesTheMarkerCornerAsClientArea) {
    SizedWindow window(GetParam());
    EXPECT_EQ(window.size(), QSize(500, 400));
    window.show();
    EXPECT_EQ(window.size(), QSize(200, 100));
    // A fixed window stays fixed after resizing, and a resizable one stays resizable.
    EXPECT_EQ(window.minimumSize() == window.maximumSize(), GetParam());
    EXPECT_EQ(window.shows, 1);
    EXPECT_TRUE(window.marker->Sized());
}

TEST_P(AutoSizeTest, LaterShowsKeepTheSizeOfTheMoment) {
    SizedWindow window(GetParam());
    window.show();
    window.hide();
    if (GetParam()) {
        window.setFixedSize(300, 250);
    } else {
        window.resize(300, 250);
    }
    window.show();
    EXPECT_EQ(window.size(), QSize(300, 250));
    EXPECT_EQ(window.shows, 2);
}

INSTANTIATE_TEST_SUITE_P(FixedAndResizable, AutoSizeTest, ::testing::Bool());

TEST(AutoSizeMarkerTest, MovingTheMarkerBeforeTheFirstShowResizesTheOwner) {
    QWidget window;
    // On a window not yet shown, the marker resizes the owner at once: 98+2 by 48+2 gives 100x50.
    TAutoSize marker(&window, QRect(98, 48, 2, 2));
    EXPECT_EQ(window.size(), QSize(100, 50));
    marker.SetBounds(QRect(148, 78, 2, 2));
    EXPECT_EQ(window.size(), QSize(150, 80));
    window.show();
    // After the first show, moving the marker no longer changes the owner's size.
    marker.SetBounds(QRect(10, 10, 2, 2));
    EXPECT_EQ(window.size(), QSize(150, 80));
}

TEST(AutoSizeMarkerTest, HideNeverSizesTheOwner) {
    SizedWindow window(false);
    QHideEvent hide;
    // The hide event is sent straight to a window that was never shown.
    QCoreApplication::sendEvent(&window, &hide);
    EXPECT_EQ(window.size(), QSize(500, 400));
    EXPECT_FALSE(window.marker->Sized());
}

}  // namespace
}  // namespace ql::testing
