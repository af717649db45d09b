/*
 * Applies the app's appearance overrides once and then samples how UXAppearance resolves them.
 * Each sample names a class, the containers it sits in and a key, so no view has to be built. The
 * samples pair places where an override must apply with places where it must not reach, which
 * catches a rule that is too wide as well as one that is missing.
 */
#include <gtest/gtest.h>

#include "companion/shell/ZEBAppearanceController.h"
#include "companion/shell/ZEBPreferencesListController.h"
#include "platform/settingskit/XKTAppearanceContainers.h"
#include "platform/settingskit/XKTColors.h"
#include "platform/settingskit/XTSplitViewController.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXAppearance.h"
#include "platform/ui/UXControls.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXScrollView.h"

namespace {

// The plain test environment is enough: the appearance table is filled directly, without launching
// the app.
class ZEBAppearanceControllerTests : public KQTestEnvironment {};

TEST_F(ZEBAppearanceControllerTests, ResolvedSamplesOfTheDarkTable) {
    ZEBAppearanceController::setupAppearanceOverrides();
    auto colour = [](const KQClass* cls, std::vector<const KQClass*> inside, const char* key) {
        return UXAppearance::valueForKey(cls, inside, key).objectAs<UXColor>();
    };
    // Gives the number stored for a text field in these containers: 2 is the value outside them, 1
    // the override.
    auto keyboard = [](std::vector<const KQClass*> inside) {
        return UXAppearance::valueForKey(UXTextField::kqClass(), inside, "keyboardAppearance").integerValue();
    };
    struct Case {
        const char* what;
        std::vector<const KQClass*> inside;
        int64_t keyboard;
    };
    // The first and last cases are the controls. A search bar alone keeps 2, so it is the search
    // controller around it that brings 1 in the second case. The ZEBPreferencesListController case
    // shows that a container also matches through its superclass.
    const Case keyboards[] = {
        {"outside every container", {}, 2},
        {"in a search bar of the settings search", {XTUISearchController::kqClass(), UXSearchBar::kqClass()}, 1},
        {"in a list", {XTListController::kqClass()}, 1},
        {"in a page of a list (a subclass)", {ZEBPreferencesListController::kqClass()}, 1},
        {"in the keyboard-navigation search bar", {XTKeyboardNavigationSearchBar::kqClass()}, 1},
        {"in a setup page", {XTSetupController::kqClass()}, 1},
        {"in a plain search bar only", {UXSearchBar::kqClass()}, 2},
    };
    for (const auto& c : keyboards) EXPECT_EQ(keyboard(c.inside), c.keyboard) << c.what;

    EXPECT_TRUE(colour(UXTableView::kqClass(), {XTSplitViewController::kqClass()}, "backgroundColor")
                    ->isEqual(*XKTBackgroundColor()));
    EXPECT_TRUE(colour(UXTableViewCell::kqClass(), {XTViewController::kqClass()}, "backgroundColor")
                    ->isEqual(*XKTForegroundColor()));
    EXPECT_TRUE(colour(UXLabel::kqClass(), {XTListController::kqClass(), UXTableViewHeaderFooterView::kqClass()}, "textColor")
                    ->isEqual(*XKTDetailTextColor()));
    // The detail colour above belongs to labels in a header or footer. A label elsewhere in a list
    // must have no override at all, hence nil.
    EXPECT_TRUE(UXAppearance::valueForKey(UXLabel::kqClass(), {XTListController::kqClass()}, "textColor").isNil());
    auto highlight = colour(XTListController::kqClass(), {}, "editableSelectionHighlightColor");
    ASSERT_NE(highlight, nullptr);
    EXPECT_DOUBLE_EQ(highlight->alpha(), 0.2);
    EXPECT_TRUE(UXAppearance::valueForKey(XTListController::kqClass(), {}, "usesDarkTheme").boolValue());
    // Only the presence of a background image is checked, not its content.
    EXPECT_NE(UXAppearance::valueForKey(UXNavigationBar::kqClass(), {XTSetupController::kqClass()}, "backgroundImage:0")
                  .objectAs<UXImage>(),
              nullptr);
    // Every row is set: the remote-interface footer and the two language pages come with
    // panes and apply once those register them.
    EXPECT_TRUE(ZEBAppearanceController::skippedRows().empty());
    EXPECT_TRUE(colour(UXSearchBar::kqClass(), {ZEBPreferencesListController::kqClass()}, "tintColor")
                    ->isEqual(*XKTZizaziTintColor()));
    // The tint is limited to search bars inside the preferences list; without that container
    // nothing is set.
    EXPECT_TRUE(UXAppearance::valueForKey(UXSearchBar::kqClass(), {}, "tintColor").isNil());
}

}  // namespace
