/*
 * Builds a PHContactTableViewCell for each check and reads back its glyph, its metrics, its avatar
 * column and its press touch state. The rows come from cell(), with no table around them and no
 * app launch. Text size and device capabilities are set outside the row, so the tests set them
 * first and make the row afterwards. The avatar tests follow one view controller's view into and
 * out of the row's grid, whose column count tells whether an avatar is present.
 */
#include "phone/shared/Contacts/PHContactTableViewCell.h"

#include "phone/tests/PhoneAppTestSupport.h"
#include "platform/device/KQDeviceAnswers.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/kits/telephonyviews/KJBadgeView.h"
#include "platform/stores/contacts/PCFavorites.h"

namespace {

class PHContactTableViewCellTests : public PhoneAppTest {
protected:
    // The metrics test ends with the accessibility category set on the shared application, so
    // Large is put back here for whatever runs next. TearDown also runs when an ASSERT has left a
    // test early.
    void TearDown() override {
        UXApplication::sharedApplication()->_setPreferredContentSizeCategory(UXContentSizeCategoryLarge);
        PhoneAppTest::TearDown();
    }
    static std::shared_ptr<PHContactTableViewCell> cell() {
        return PHContactTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "row");
    }
};

// An unknown type such as "Fax" and no type at all share one result, a null glyph. The static
// lookup and the row's image view are checked against the same table, so the two cannot drift
// apart.
TEST_F(PHContactTableViewCellTests, ActionTypesMapToTheFavouritesGlyphs) {
    struct Case {
        std::optional<std::string> type;
        UXImageRef glyph;
    } cases[] = {
        {PCActionTypeAudioCall, KJImage::favoritesAudioGlyphImage()},
        {PCActionTypeMail, KJImage::favoritesMailGlyphImage()},
        {PCActionTypeMessage, KJImage::favoritesMessageGlyphImage()},
        {PCActionTypeTTYCall, KJImage::favoritesTTYDirectGlyphImage()},
        {PCActionTypeTTYRelayCall, KJImage::favoritesTTYRelayGlyphImage()},
        {PCActionTypeVideoCall, KJImage::favoritesVideoGlyphImage()},
        {"Fax", nullptr},
        {std::nullopt, nullptr},
    };
    auto row = cell();
    for (const auto& test : cases) {
        SCOPED_TRACE(test.type.value_or("none"));
        EXPECT_EQ(PHContactTableViewCell::imageForActionType(test.type), test.glyph);
        // Gives the row a glyph first. Without this, the two null cases would also pass on a row
        // that never had an image; with it they show that the old image is taken away.
        row->setActionType(PCActionTypeAudioCall);
        row->setActionType(test.type);
        EXPECT_EQ(row->subtitleImageView()->image(), test.glyph);
    }
    // The same type twice does not set the glyph again; nothing to nothing neither.
    row->setActionType(PCActionTypeMail);
    // The loop above has loaded glyphs already, so the counter is compared with this reading and
    // not with a fixed number.
    int loads = row->glyphLoads();
    // A freshly built string: the repeat has to be recognised by its value, not by being the same
    // object.
    row->setActionType(std::string(PCActionTypeMail));
    EXPECT_EQ(row->glyphLoads(), loads);
    row->setActionType(std::nullopt);
    // Going from mail to nothing counts as one load, although it leaves no image. This second call
    // changes nothing and adds none, hence loads + 1 below.
    row->setActionType(std::nullopt);
    EXPECT_EQ(row->glyphLoads(), loads + 1);
    EXPECT_FALSE(PHContactTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "x")->actionType());
}

TEST_F(PHContactTableViewCellTests, MetricsAndSeparatorInsetByTextSize) {
    for (bool large : {false, true}) {
        SCOPED_TRACE(large);
        // Has to come before cell(): the expectations read the row as it was built, with no later
        // size change to update it.
        UXApplication::sharedApplication()->_setPreferredContentSizeCategory(
            large ? UXContentSizeCategoryAccessibilityExtraLarge : UXContentSizeCategoryLarge);
        auto row = cell();
        // The inset lines up with the text: 16 leading + 37 avatar + 12 column spacing = 65. At
        // the accessibility size the avatar's width and the spacing are 0, which leaves 16.
        EXPECT_EQ(row->separatorInset().left, large ? 16 : 65);
        EXPECT_EQ(row->separatorInset().right, 0);
        EXPECT_EQ(row->avatarLayoutGuideLeadingAnchorLayoutConstraintConstant(), 16);
        EXPECT_EQ(row->avatarLayoutGuideWidthAnchorLayoutConstraintConstant(), large ? 0 : 37);
        // The height constant stays 37 at both sizes; it is the width that drops to 0.
        EXPECT_EQ(row->avatarLayoutGuideHeightAnchorLayoutConstraintConstant(), 37);
        EXPECT_EQ(row->gridView()->columnSpacing(), large ? 0 : 12);
        // The subtitle's first-baseline constant, 20 scaled by the subheadline style (15 → 36 points).
        EXPECT_DOUBLE_EQ(row->gridView()->rowSpacing(), large ? 20.0 * 36 / 15 : 20);
        const auto& margins = row->gridView()->directionalLayoutMargins();
        EXPECT_EQ(margins.leading, 16);
        EXPECT_EQ(margins.trailing, 0);
        // Top and bottom are the two-line cell's: its baselines less the labels' ascender and descender.
        EXPECT_DOUBLE_EQ(margins.top, row->titleLabelFirstBaselineLayoutConstraintConstant() - row->titleLabel()->font()->ascender());
        // The descender is added because font descenders are by convention negative, so the sum
        // still takes space off the margin.
        EXPECT_DOUBLE_EQ(margins.bottom, row->subtitleLabelLastBaselineLayoutConstraintConstant() +
                                             row->subtitleLabel()->font()->descender());
        EXPECT_DOUBLE_EQ(row->subtitleStackView()->firstBaselineOffsetFromTop(), row->subtitleLabel()->font()->ascender());
        EXPECT_TRUE(row->subtitleImageView()->tintColor()->isEqual(*UXColor::systemMidGrayColor()));
        // The gap between glyph and subtitle is 4 points scaled by the subtitle's own font, so it
        // grows with the text.
        EXPECT_DOUBLE_EQ(row->subtitleStackView()->spacing(), row->subtitleLabel()->font()->_scaledValueForValue(4));
        EXPECT_EQ(row->accessoryType(), UXTableViewCellAccessoryType::DetailDisclosureButton);
        EXPECT_TRUE(row->subtitleImageView()->adjustsImageSizeForAccessibilityContentSizeCategory());
        EXPECT_FALSE(row->subtitleImageView()->isUserInteractionEnabled());

        // The avatar's column spans both lines and is hidden at accessibility sizes.
        auto avatar = PCAvatarViewController::initWithSettings({});
        row->setAvatarViewController(avatar);
        // The label column plus the avatar's. The count is 2 at both text sizes, because hiding a
        // column does not remove it; an ASSERT, since the lookups below need both columns.
        ASSERT_EQ(row->gridView()->numberOfColumns(), 2u);
        EXPECT_EQ(row->gridView()->viewAtColumnRow(0, 0), avatar->view());
        EXPECT_EQ(row->gridView()->viewAtColumnRow(0, 1), avatar->view());
        // The views are still found in a hidden column, so this flag is what tells the two sizes
        // apart.
        EXPECT_EQ(row->gridView()->isColumnHidden(0), large);
        auto size = row->gridView()->layoutSizeForView(*avatar->view());
        // Both limits may be absent, so they are checked before the maximum is read. The 37 holds
        // even while the column is hidden.
        ASSERT_TRUE(size.minimum && size.maximum);
        EXPECT_EQ(size.maximum->width, 37);
    }
}

// The column count goes 1, 2, 2, 1 as an avatar is inserted, replaced and removed. The old view
// must leave the grid at both later steps, or it would stay on screen behind its successor.
TEST_F(PHContactTableViewCellTests, AvatarColumnIsInsertedReplacedAndRemoved) {
    auto row = cell();
    EXPECT_EQ(row->gridView()->numberOfColumns(), 1u);
    EXPECT_FALSE(row->hasAvatarView());
    auto first = PCAvatarViewController::initWithSettings({});
    row->setAvatarViewController(first);
    EXPECT_TRUE(row->hasAvatarView());
    EXPECT_EQ(first->view()->superview(), row->gridView());
    EXPECT_EQ(first->view()->contentHuggingPriorityForAxis(1), 1000);

    auto second = PCAvatarViewController::initWithSettings({});
    row->setAvatarViewController(second);
    // Still 2: the second avatar takes over the first one's column and does not add a third.
    EXPECT_EQ(row->gridView()->numberOfColumns(), 2u);
    EXPECT_EQ(row->gridView()->viewAtColumnRow(0, 1), second->view());
    EXPECT_FALSE(first->view()->superview());

    row->setAvatarViewController(nullptr);
    EXPECT_EQ(row->gridView()->numberOfColumns(), 1u);
    EXPECT_FALSE(row->hasAvatarView());
    EXPECT_FALSE(second->view()->superview());
    // With the avatar's column gone the labels move back to column 0, so the title is again where
    // the avatar's view was.
    EXPECT_EQ(row->gridView()->viewAtColumnRow(0, 0), row->titleLabel());
}

TEST_F(PHContactTableViewCellTests, PressTouchIsOffWhileEditing) {
    for (bool capable : {false, true}) {
        SCOPED_TRACE(capable);
        // Set before the row and the avatar controller are made, so both are built for the device
        // under test.
        KQDeviceTesting::setCapability(KQDeviceCapabilityPressTouch, capable);
        auto row = cell();
        auto avatar = PCAvatarViewController::initWithSettings({});
        row->setAvatarViewController(avatar);
        row->setEditingAnimated(true, false);
        // The pass with capable set is the telling one, since the avatar would otherwise have
        // press touch on; without the capability it is off anyway.
        EXPECT_FALSE(avatar->isPressTouchEnabled());
        row->setEditingAnimated(false, false);
        // Leaving editing goes back to what the device can do, and must not turn press touch on
        // where the capability is missing.
        EXPECT_EQ(avatar->isPressTouchEnabled(), capable);
    }
}

}  // namespace
