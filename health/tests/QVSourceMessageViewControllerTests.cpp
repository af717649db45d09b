// The source message page: the text per style and the width fixed at load.

#include <gtest/gtest.h>

#include "health/Utilities/QVUtilities.h"
#include "health/ViewControllers/Sources/QVSourceMessageViewController.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXLabel.h"

namespace {

// Builds the page from a style number, lays its view out at a set size and reads the label back.
// One loop covers the text for a known style and two others, and a second page checks that a later
// resize leaves the label's width alone.
class QVSourceMessageViewControllerTest : public KQTestEnvironment {};

TEST_F(QVSourceMessageViewControllerTest, StyleOneSaysTheAppIsNotInstalledUnknownStylesShowNothingAndTheWidthStays) {
    struct Case {
        int64_t style;
        std::string text;
    };
    for (const auto& c : {Case{1, QVLocalizedString("SOURCES_APP_NOT_INSTALLED")}, Case{0, ""}, Case{5, ""}}) {
        SCOPED_TRACE(c.style);
        auto page = QVSourceMessageViewController::initWithStyle(c.style);
        page->view()->setFrame(GRRect{{0, 0}, {320, 480}});
        page->loadViewIfNeeded();
        // A label with no text at all and one with an empty text both count as "" here.
        EXPECT_EQ(page->messageLabel()->text().value_or(""), c.text);
        EXPECT_EQ(page->style(), c.style);
    }
    auto page = QVSourceMessageViewController::initWithStyle(1);
    page->view()->setFrame(GRRect{{0, 0}, {320, 480}});
    page->view()->layoutIfNeeded();
    // Measured instead of written as a number, so the test holds whatever margins the page uses.
    const double width = page->messageLabel()->frame().size.width;
    page->view()->setFrame(GRRect{{0, 0}, {600, 480}});
    page->view()->layoutIfNeeded();
    EXPECT_EQ(page->messageLabel()->frame().size.width, width) << "the width it got at load";
}

}  // namespace
