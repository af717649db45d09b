/*
 * Checks the order of the cell's layout hooks and the behaviour of its foreground view. A
 * recording subclass logs each hook as it runs, and the tests compare the log after constraint
 * passes and text-size changes. Size changes reach the cell through the main queue, so the tests
 * run it before reading the log.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kits/telephonyviews/KJTableViewCell.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXColor.h"

namespace {

using Calls = std::vector<std::string>;

class RecordingCell : public KJTableViewCell {
    KQ_CLASS(RecordingCell, KJTableViewCell)

public:
    static std::shared_ptr<RecordingCell> init() {
        auto cell = std::shared_ptr<RecordingCell>(new RecordingCell());
        // Calls the protected initialiser directly, with the shared pointer already in place, as
        // the cell's own factory does.
        cell->_initKJTableViewCell(UXTableViewCellStyle::Default, "Row");
        return cell;
    }
    Calls calls;
    void commonInit() override {
        // The base call registers the text-size observer; without it the later size changes would
        // log nothing.
        KJTableViewCell::commonInit();
        calls.push_back("commonInit");
    }
    void loadContentView() override { calls.push_back("loadContentView"); }
    void loadConstraints() override {
        // The entry names the arrangement in force, so the log shows which set of constraints was
        // loaded.
        calls.push_back(isAccessiblityConstraintsEnabled() ? "loadConstraints accessibility" : "loadConstraints");
    }
    void unloadConstraints() override {
        // The base call clears the loaded flag and asks for a new pass; without it the constraints
        // would not load again.
        KJTableViewCell::unloadConstraints();
        calls.push_back("unloadConstraints");
    }
    void updateConstraintsConstants() override { calls.push_back("updateConstraintsConstants"); }

protected:
    RecordingCell() = default;
};

class KJTableViewCellTest : public KQTestEnvironment {
protected:
    static void setCategory(const char* category) {
        UXApplication::sharedApplication()->_setPreferredContentSizeCategory(category);
    }
};

TEST_F(KJTableViewCellTest, ContentLoadsOnceBeforeConstraintsAndTextSizesRefreshOrReload) {
    // Set before the cell exists, so the test starts from a regular size and this change adds
    // nothing to the log.
    setCategory(UXContentSizeCategoryLarge);
    auto cell = RecordingCell::init();
    EXPECT_EQ(cell->calls, (Calls{"commonInit", "loadContentView"})) << "no constraint before the first pass";
    cell->updateConstraintsIfNeeded();
    // Forces a second pass, which must find the constraints loaded and call no hook.
    cell->setNeedsUpdateConstraints();
    cell->updateConstraintsIfNeeded();
    EXPECT_EQ(cell->calls, (Calls{"commonInit", "loadContentView", "loadConstraints", "updateConstraintsConstants"}));

    cell->calls.clear();
    // Still a regular size, so the loaded arrangement stays valid.
    setCategory(UXContentSizeCategoryExtraExtraLarge);
    runUntilQuiet(1);
    EXPECT_EQ(cell->calls, Calls{"updateConstraintsConstants"}) << "same arrangement: constants only";
    cell->calls.clear();
    setCategory(UXContentSizeCategoryAccessibilityLarge);
    runUntilQuiet(1);
    // The size change only unloads; this pass does the loading and sets the constants.
    cell->updateConstraintsIfNeeded();
    EXPECT_EQ(cell->calls, (Calls{"unloadConstraints", "loadConstraints accessibility", "updateConstraintsConstants"}))
        << "crossing into the accessibility sizes loads the other arrangement";
    // The application object is shared, so the size is put back to a regular one for whatever runs
    // next.
    setCategory(UXContentSizeCategoryLarge);
}

TEST_F(KJTableViewCellTest, TheForegroundColourCoversTheRowUntilRemoved) {
    auto cell = RecordingCell::init();
    cell->setFrame({0, 0, 320, 60});
    EXPECT_FALSE(cell->foregroundColor());
    auto dim = UXColor::colorWithWhiteAlpha(1, 0.5);
    cell->setForegroundColor(dim);
    // Added after the colour view, this subview would be last in the list if layout did not bring
    // the colour view forward.
    cell->addSubview(UXView::initWithFrame({}));
    cell->setNeedsLayout();
    cell->layoutIfNeeded();
    ASSERT_TRUE(cell->_foregroundView());
    EXPECT_EQ(cell->_foregroundView()->frame(), cell->bounds());
    EXPECT_EQ(cell->subviews().back(), cell->_foregroundView()) << "drawn over everything";
    EXPECT_FALSE(cell->_foregroundView()->isUserInteractionEnabled());
    EXPECT_TRUE(cell->foregroundColor()->isEqual(*dim));
    cell->setForegroundColor(nullptr);
    EXPECT_FALSE(cell->_foregroundView());
    // Compares pointers: both calls must return the one cached image.
    EXPECT_EQ(KJImage::unreadIndicatorGlyphImage(), KJImage::unreadIndicatorGlyphImage());
    EXPECT_EQ(KJImage::unreadIndicatorGlyphImage()->size(), (GRSize{12, 12}));
    EXPECT_EQ(KJImage::unreadIndicatorGlyphImage()->operations().size(), 1u) << "the dot itself";
}

}  // namespace
