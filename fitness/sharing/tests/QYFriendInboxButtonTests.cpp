// The inbox button: its size and the badge's place and shape, the pressed
// look and when a tap is reported, the tint.

#include <gtest/gtest.h>

#include "fitness/sharing/QYFriendInboxBarButtonView.h"
#include "platform/ui/UXTestDriver.h"

#include "platform/testing/KQTestEnvironment.h"

namespace {

// These tests drive the inbox button through its public setters and through touches sent to a key
// window, then read back frames, alpha and colours. Layout is forced by hand after each change of
// text, because the badge's frame is only compared after a layout pass. Taps are counted by a
// small delegate, so a press that should not be reported shows up as an unchanged count.
struct TapRecorder : QYFriendInboxBarButtonViewDelegate {
    int taps = 0;
    void didTapInboxBarButtonView(QYFriendInboxBarButtonView&) override { ++taps; }
};

class InboxButtonTest : public KQTestEnvironment {
protected:
    // Marks the view as needing layout first, since layoutIfNeeded alone does nothing on a view
    // that is not marked.
    static void layOut(UXView& view) {
        view.setNeedsLayout();
        view.layoutIfNeeded();
    }
};

TEST_F(InboxButtonTest, BadgeHidesWithoutTextAndSitsOnTheButtonsTopAsCircleOrPill) {
    auto button = QYFriendInboxBarButtonView::init();
    EXPECT_EQ(button->frame(), GRRect(0, 0, 40, 25));
    EXPECT_TRUE(button->badgeView()->isHidden());
    layOut(*button);
    EXPECT_EQ(button->contactsImageView()->frame(), GRRect(7.5, 0, 25, 25));

    const auto& badge = *button->badgeView();
    const double shapeHeight = badge.backgroundImageView()->image()->size().height;
    struct Case {
        std::optional<std::string> text;
        bool hidden;
    };
    // No text and an empty text must both hide the badge. The skip for hidden cases also keeps the
    // lines below from dereferencing an absent text.
    for (const auto& c : {Case{std::nullopt, true}, Case{"", true}, Case{"3", false}, Case{"12", false}, Case{"128", false}}) {
        button->setBadgeText(c.text);
        layOut(*button);
        EXPECT_EQ(badge.isHidden(), c.hidden) << c.text.value_or("none");
        if (c.hidden) continue;
        const float label = static_cast<float>(UXFont::systemFontOfSize(13)->widthOfText(*c.text));
        // The shape's height is the least width, so a short count stays round and a longer one
        // grows by its text plus 4. The sum is done in float because the frame is compared
        // exactly.
        const float width = std::max(label + 4.0f, static_cast<float>(shapeHeight));
        // The icon's right edge is 7.5 + 25 = 32.5, and 4.5 more puts the badge's centre at 37.
        // Half the width is taken off to get the left edge, so a badge 20 wide would start at 27.
        EXPECT_EQ(badge.frame(), GRRect(32.5 + 4.5 - width / 2.0, 0, width, shapeHeight)) << *c.text;
        EXPECT_EQ(badge.badgeTextLabel()->frame(), badge.bounds());
    }
    button->setBadgeText("3");
    layOut(*button);
    EXPECT_EQ(badge.frame().width(), shapeHeight) << "one digit is a circle";
    button->setBadgeText("12");
    layOut(*button);
    const double twoDigits = badge.frame().width();
    EXPECT_GT(twoDigits, shapeHeight) << "two digits stretch the circle into a pill";
    EXPECT_DOUBLE_EQ(badge.frame().midX(), 37) << "round the same centre";
    button->setBadgeText("128");
    layOut(*button);
    EXPECT_GT(badge.frame().width(), twoDigits);
}

TEST_F(InboxButtonTest, PressingDimsAndOnlyATouchEndingInsideTaps) {
    auto window = UXWindow::init();
    window->makeKeyAndVisible();
    auto button = QYFriendInboxBarButtonView::init();
    // The button covers x 100 to 140 and y 100 to 125, so (110, 110) and (120, 110) are inside and
    // (300, 300) is outside.
    button->setFrame({100, 100, 40, 25});
    window->addSubview(button);
    auto recorder = std::make_shared<TapRecorder>();
    button->setDelegate(recorder);

    UXTestDriver::touchDown({110, 110});
    EXPECT_DOUBLE_EQ(button->alpha(), 0.2);
    UXTestDriver::touchMove({300, 300});
    EXPECT_DOUBLE_EQ(button->alpha(), 1);
    UXTestDriver::touchUp({300, 300});
    EXPECT_EQ(recorder->taps, 0);

    UXTestDriver::touchDown({110, 110});
    UXTestDriver::touchMove({300, 300});
    // Coming back inside before lifting dims the button again, and the lift then counts as one
    // tap.
    UXTestDriver::touchMove({120, 110});
    EXPECT_DOUBLE_EQ(button->alpha(), 0.2);
    UXTestDriver::touchUp({120, 110});
    EXPECT_DOUBLE_EQ(button->alpha(), 1);
    EXPECT_EQ(recorder->taps, 1);

    UXTestDriver::touchDown({110, 110});
    // A cancelled touch restores the alpha like a lift does, but the count stays at the 1 from
    // before.
    UXTestDriver::touchCancel();
    EXPECT_DOUBLE_EQ(button->alpha(), 1);
    EXPECT_EQ(recorder->taps, 1);
    runUntilIdle();
}

TEST_F(InboxButtonTest, TintColoursIconAndBadgeButNotTheCount) {
    auto button = QYFriendInboxBarButtonView::init();
    auto red = UXColor::colorWithRedGreenBlueAlpha(1, 0, 0, 1);
    button->setTintColor(red);
    EXPECT_EQ(button->tintColor(), red);
    EXPECT_EQ(button->contactsImageView()->tintColor(), red);
    EXPECT_EQ(button->badgeView()->backgroundImageView()->tintColor(), red);
    EXPECT_EQ(button->contactsImageView()->image()->renderingMode(), 2);
    EXPECT_EQ(button->badgeView()->backgroundImageView()->image()->renderingMode(), 2);
    EXPECT_TRUE(button->badgeView()->badgeTextLabel()->textColor()->isEqual(*UXColor::blackColor()));
}

}  // namespace
