// The page bases: table styles and the refused plain initialiser, the
// recording detail page, and app icons answered later off the main queue.

#include <gtest/gtest.h>

#include "platform/core/KQException.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/healthinterface/XJHealthInterfaceTesting.h"
#include "platform/kits/healthinterface/XJGradientView.h"
#include "platform/kits/healthinterface/XJHealthInterfaceViewControllers.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXGraphics.h"

namespace {

// Checks the page base classes, the icon loader and the gradient card directly. The icon test
// makes its requests first, lets runUntilQuiet() bring the answers, and only then reads them. The
// card test draws into its own graphics contexts and compares the recorded operations rather than
// pixels.
class XJHealthInterfaceViewControllersTest : public KQTestEnvironment {};

TEST_F(XJHealthInterfaceViewControllersTest, TablePagesHaveTheirStyleAndRefuseThePlainInitialiser) {
    auto grouped = XJTableViewController::initWithUsingInsetStyling(true);
    EXPECT_EQ(grouped->tableView()->style(), UXTableViewStyle::Grouped);
    EXPECT_EQ(grouped->view(), grouped->tableView());
    // The controller is its own data source; the cast compares it as that base, whose address can
    // differ from the controller's under multiple inheritance.
    EXPECT_EQ(grouped->tableView()->dataSource().get(), static_cast<UXTableViewDataSource*>(grouped.get()));
    EXPECT_EQ(XJTableViewController::initWithUsingInsetStyling(false)->tableView()->style(), UXTableViewStyle::Plain);
    try {
        XJTableViewController::init();
        // Reached only if init returns; FAIL() then leaves the test, so the checks after the catch
        // do not run.
        FAIL() << "init must raise";
    } catch (const KQException& e) {
        EXPECT_EQ(e.reason(), "The -init method is not available on XJTableViewController");
    }
    auto root = XJViewController::init();
    auto navigation = XJNavigationController::initWithRootViewController(root);
    EXPECT_EQ(navigation->topViewController(), root);
    EXPECT_EQ(XJUIOnePixel(), 0.5);
    EXPECT_EQ(XJTableViewDefaultRowHeight, 44.0);
}

TEST_F(XJHealthInterfaceViewControllersTest, AppIconsAnswerLaterOffTheMainQueue) {
    auto icon = UXImage::imageWithOperations({29, 29}, 2, true, {});
    XJHealthInterfaceTesting::setAppIcon("com.example.app", icon);
    std::vector<std::shared_ptr<const UXImage>> answers;
    bool offMain = true;
    auto manager = XJAppImageManager::sharedImageManager();
    for (const char* app : {"com.example.app", "com.example.none"})
        manager->loadAppIconForIdentifierOnCompletion(app, [&](std::shared_ptr<const UXImage> image) {
            // One answer on the main queue turns this false for good. With no answers it would
            // stay true, so the count is asserted before it is read.
            offMain = offMain && !KQQueue::main()->isCurrent();
            answers.push_back(image);
        });
    EXPECT_TRUE(answers.empty()) << "never at once";
    runUntilQuiet();
    // Stops the test before the indexing below if an answer is missing; the two checks after it
    // also need the answers in request order.
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0], icon);
    EXPECT_FALSE(answers[1]);
    EXPECT_TRUE(offMain);
}

}  // namespace

// A card's gradient is drawn in its pictures, inside its rounded corners (its white texts stood on nothing).
TEST_F(XJHealthInterfaceViewControllersTest, ACardDrawsItsGradientInsideItsCorners) {
    auto card = XJGradientView::initWithFrame({0, 0, 300, 80});
    card->setCornerRadius(6);
    UXGraphicsContext plain({300, 80}, false, 1);
    card->_drawAppearanceInContext(plain);
    EXPECT_TRUE(plain.operations().empty()) << "no colours, no gradient";

    const auto [top, bottom] = XJCardGradientForDisplayCategory(nullptr);
    card->setTopColorBottomColor(top, bottom);
    UXGraphicsContext context({300, 80}, false, 1);
    card->_drawAppearanceInContext(context);
    // Must be fatal, since the next line takes a reference to the first operation.
    ASSERT_EQ(context.operations().size(), 1u);
    const UXDrawOperation& gradient = context.operations()[0];
    EXPECT_EQ(gradient.kind, UXDrawOperation::Kind::LinearGradient);
    EXPECT_EQ(gradient.color, top);
    EXPECT_EQ(gradient.endColor, bottom);
    EXPECT_EQ(gradient.from, GRPoint(0, 0));
    // With x at 0 on both ends the gradient runs straight down, over the card's full height of 80.
    EXPECT_EQ(gradient.to, GRPoint(0, 80));
    EXPECT_FALSE(gradient.clips.empty()) << "clipped to the rounded card";
}
