/*
 * Exercises the voicemail row and its title, subtitle, date and duration, from the collapsed start
 * through expanding, the sender badge and text updates to the accessibility layout. Each test
 * builds a row with init, drives it through its setters or the app's text size, and reads back
 * labels, constraints and animation records. Animations and size changes need the run loop, so
 * tests check what must change at once before runUntilQuiet and the settled state after it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "phone/voicemail-views/VMMessageHeaderView.h"
#include "phone/voicemail-views/VMMessageMetadataView.h"
#include "phone/voicemail-views/tests/VoicemailViewsTestBundle.h"
#include "platform/log/KQLogTesting.h"
#include "platform/ui/UXAnimationTesting.h"
#include "platform/ui/UXApplication.h"

namespace {

class MetadataViewTest : public VoicemailViewsTest {
protected:
    // The text size belongs to the shared application, not to a row, so a test that raises it
    // would change the layout in the tests after it. TearDown also runs after a failed assertion,
    // which a reset at the end of the test body would not.
    void TearDown() override
    {
        UXApplication::sharedApplication()->_setPreferredContentSizeCategory(UXContentSizeCategoryLarge);
        VoicemailViewsTest::TearDown();
    }
};

TEST_F(MetadataViewTest, ANewRowIsCollapsed)
{
    {
        // Not offered: nothing is made, and the refusal names the class and the selector.
        KQLogCapture capture;
        EXPECT_FALSE(VMMessageMetadataView::initWithCoder());
        EXPECT_FALSE(VMMessageHeaderView::initWithCoder());
        for (const char* made : {"VMMessageMetadataView", "VMMessageHeaderView"})
            EXPECT_TRUE(capture.contains(std::string("-[") + made + " initWithCoder:]: unrecognized selector")) << made;
    }
    auto row = VMMessageMetadataView::init();
    EXPECT_FALSE(row->isExpanded());
    EXPECT_EQ(row->dateLabel->alpha(), 1);
    EXPECT_EQ(row->durationLabel->alpha(), 1);
    EXPECT_EQ(row->dateTimeLabel->alpha(), 0);
    // The label alphas above must be right straight after init; the buttons are read once pending
    // work has run.
    runUntilQuiet(1);
    EXPECT_EQ(row->activityButtonsView->actionButton()->alpha(), 0) << "the action button is hidden";
    EXPECT_EQ(row->activityButtonsView->infoButton()->alpha(), 1);
    EXPECT_EQ(row->subtitleStackView->arrangedSubviews(), (std::vector<std::shared_ptr<UXView>>{row->subtitleLabel}));
    EXPECT_EQ(row->subtitleStackView->spacing(), 8);
    EXPECT_EQ(row->subtitleStackView->distribution(), UXStackViewDistribution::FillProportionally);
    EXPECT_FALSE(row->titleLabel->translatesAutoresizingMaskIntoConstraints());
    EXPECT_TRUE(row->dateLabel->textColor()->isEqual(*UXColor::blackColor()));
    EXPECT_EQ(row->titleLabel->font()->pointSize(), KJFonts::shortEmphasizedBodyFont()->pointSize());
    // While the row is collapsed the subtitle's baseline at 999 outweighs the date-time line's at
    // 1. Expanding swaps the two numbers.
    EXPECT_EQ(row->dateTimeLabelLastBaselineLayoutConstraint()->priority(), 1);
    EXPECT_EQ(row->subtitleLabelLastBaselineLayoutConstraint()->priority(), 999);
}

TEST_F(MetadataViewTest, ExpandingSwapsPrioritiesInsideAnAnimationThatCompletes)
{
    auto row = VMMessageMetadataView::init();
    row->layoutIfNeeded();
    // The steps run in order on one row: the first expands it and the second collapses it again.
    // They cannot be reordered, because asking for the state the row already has does nothing. The
    // second also shows that a change without animation is recorded, with duration 0, and still
    // calls its completion.
    struct Step {
        bool expand, animated;
        double duration;
        float dateTime, subtitle, accessibility;
        double dateAlpha, dateTimeAlpha;
    } steps[] = {{true, true, 0.3, 999, 1, 1, 0, 1}, {false, false, 0, 1, 999, 999, 1, 0}};
    for (const auto& step : steps) {
        UXAnimationTesting::clearRecords();
        std::vector<bool> completions;
        row->setExpandedAnimatedCompletion(step.expand, step.animated, [&](bool finished) { completions.push_back(finished); });
        // The state and the priorities are checked before the run loop turns, so they must change
        // within the call itself; the completion and the alphas are checked afterwards.
        EXPECT_EQ(row->isExpanded(), step.expand);
        EXPECT_EQ(row->dateTimeLabelLastBaselineLayoutConstraint()->priority(), step.dateTime);
        EXPECT_EQ(row->subtitleLabelLastBaselineLayoutConstraint()->priority(), step.subtitle);
        EXPECT_EQ(row->accessibilityDurationLabelLastBaselineLayoutConstraint()->priority(), step.accessibility);
        auto changes = UXAnimationTesting::recordsChanging(*row->dateTimeLabel, "alpha");
        // A fatal assertion, because the next line reads the first record.
        ASSERT_EQ(changes.size(), 1u);
        EXPECT_EQ(changes[0].duration, step.duration);
        runUntilQuiet(1);
        EXPECT_EQ(completions, std::vector<bool>{true}) << "the caller's completion is the animation's";
        EXPECT_EQ(row->dateLabel->alpha(), step.dateAlpha);
        EXPECT_EQ(row->durationLabel->alpha(), step.dateAlpha);
        EXPECT_EQ(row->dateTimeLabel->alpha(), step.dateTimeAlpha);
        EXPECT_EQ(row->activityButtonsView->actionButton()->alpha(), step.expand ? 1 : 0);
    }

    // Without clearing, the records of the collapse above would make the final check for no
    // records fail.
    UXAnimationTesting::clearRecords();
    bool completed = false;
    row->setExpandedAnimatedCompletion(false, true, [&](bool) { completed = true; });
    runUntilQuiet(1);
    EXPECT_FALSE(completed) << "the same state does nothing and never completes";
    EXPECT_TRUE(UXAnimationTesting::records().empty());
}

TEST_F(MetadataViewTest, TheSenderIdentityBadgeLeadsTheSubtitle)
{
    auto row = VMMessageMetadataView::init();
    row->setLocalizedSenderIdentityTitle("Work");
    // Holding the badge here keeps it alive after the row drops it. Its superview can then still
    // be read, and the later comparison with a new badge cannot be fooled by a reused address.
    auto badge = row->badgeView;
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(row->subtitleStackView->arrangedSubviews().front(), badge) << "inserted at index 0";
    row->setLocalizedSenderIdentityTitle("Work");
    row->setLocalizedSenderIdentityTitle("Home");
    EXPECT_EQ(row->badgeView, badge) << "retitled in place";
    EXPECT_EQ(badge->title(), "Home");
    // The badge and the subtitle: setting a title three times has not inserted a second badge.
    EXPECT_EQ(row->subtitleStackView->arrangedSubviews().size(), 2u);
    // An empty title removes the badge just as an absent one does at the end of the test.
    row->setLocalizedSenderIdentityTitle("");
    EXPECT_EQ(row->badgeView, nullptr);
    EXPECT_EQ(badge->superview(), nullptr);
    EXPECT_EQ(row->subtitleStackView->arrangedSubviews(), (std::vector<std::shared_ptr<UXView>>{row->subtitleLabel}));
    row->setLocalizedSenderIdentityTitle("Work");
    ASSERT_NE(row->badgeView, nullptr);
    EXPECT_NE(row->badgeView, badge) << "a new badge";
    EXPECT_EQ(row->subtitleStackView->arrangedSubviews().front(), row->badgeView);
    row->setLocalizedSenderIdentityTitle(std::nullopt);
    EXPECT_EQ(row->badgeView, nullptr);
}

TEST_F(MetadataViewTest, TextsCompareByStringAndDateReadsTheDateTimeLine)
{
    auto row = VMMessageMetadataView::init();
    row->setLocalizedDate("Monday 3 March, 10:04");
    // The short date is written behind the setter's back, to show that localizedDate does not read
    // this label.
    row->dateLabel->setText("Yesterday");
    EXPECT_EQ(row->localizedDate(), "Monday 3 March, 10:04");
    // An equal string leaves the label unwritten (nothing to draw again); another one is written.
    using Setter = void (VMMessageMetadataView::*)(const VMMessageMetadataView::Text&);
    // Pointers to the setters let one loop check the same rule on four labels. The date setter is
    // paired with dateTimeLabel, not with dateLabel.
    const struct {
        Setter set;
        std::shared_ptr<UXLabel> label;
    } texts[] = {{&VMMessageMetadataView::setLocalizedTitle, row->titleLabel},
                 {&VMMessageMetadataView::setLocalizedSubtitle, row->subtitleLabel},
                 {&VMMessageMetadataView::setLocalizedDuration, row->durationLabel},
                 {&VMMessageMetadataView::setLocalizedDate, row->dateTimeLabel}};
    for (const auto& [set, label] : texts) {
        (row.get()->*set)(std::string("Ada"));
        // Drawing clears the mark left by the first write, so the check after the second write
        // sees the effect of that write alone.
        label->displayIfNeeded();
        (row.get()->*set)(std::string("Ada"));
        EXPECT_FALSE(label->needsDisplay()) << "an equal string";
        (row.get()->*set)(std::string("Bea"));
        EXPECT_TRUE(label->needsDisplay()) << "another string";
        EXPECT_EQ(label->text(), "Bea");
    }
    row->setLocalizedDuration(std::nullopt);
    EXPECT_EQ(row->localizedDuration(), std::nullopt) << "absent clears";
}

TEST_F(MetadataViewTest, ConstantsSharedConstraintsAndTheTwoSets)
{
    auto row = VMMessageMetadataView::init();
    row->layoutIfNeeded();
    double t = std::ceil(KJFonts::shortEmphasizedBodyFont()->_scaledValueForValue(27));
    double s = std::ceil(KJFonts::shortSubheadlineFont()->_scaledValueForValue(20));
    double b = std::ceil(KJFonts::shortSubheadlineFont()->_scaledValueForValue(13));
    // The buttons are centred on half the summed line distances, rounded up. If scaling left the
    // lengths as they are, 27, 20 and 13 would add up to 60 and give 30.
    EXPECT_EQ(row->activityButtonsViewCenterYLayoutConstraint()->constant(), std::ceil((t + s + b) * 0.5));
    EXPECT_EQ(row->titleLabelFirstBaselineLayoutConstraint()->constant(), t);
    EXPECT_EQ(row->dateTimeLabelLastBaselineLayoutConstraint()->constant(), b);

    // A constraint that ties two views together is a single object reachable under two names, one
    // for each view. Changing its constant through one name therefore changes it for the other as
    // well.
    EXPECT_EQ(row->activityButtonsViewLeadingLayoutConstraint(), row->dateLabelTrailingLayoutConstraint());
    EXPECT_EQ(row->titleLabelTrailingLayoutConstraint(), row->dateLabelLeadingLayoutConstraint());
    EXPECT_EQ(row->subtitleLabelTrailingLayoutConstraint(), row->durationLabelLeadingLayoutConstraint());
    EXPECT_EQ(row->dateLabelTrailingLayoutConstraint()->constant(), 8) << "the later write of the shared constraint stays";

    const auto& regular = row->regularConstraints();
    // Fatal on a wrong size, since fixed positions in the list are read next.
    ASSERT_EQ(regular.size(), 12u);
    EXPECT_EQ(regular[0], row->dateLabelFirstBaselineLayoutConstraint());
    EXPECT_EQ(regular[9], row->durationLabelLeadingLayoutConstraint());
    EXPECT_EQ(regular[11], row->dateLabelLeadingLayoutConstraint());
    const auto& accessible = row->accessibilityConstraints();
    ASSERT_EQ(accessible.size(), 12u);
    EXPECT_EQ(accessible[8], row->accessibilitySubtitleLabelFirstBaselineLayoutConstraint());
    EXPECT_EQ(accessible[10], row->accessibilityTitleLabelTrailingLayoutConstraint());
    EXPECT_EQ(accessible[11], row->accessibilityDurationLabelLastBaselineLayoutConstraint());
    EXPECT_EQ(row->accessibilityTitleLabelTrailingLayoutConstraint()->constant(), 8);
    // The two sets exclude each other: at the default text size the regular one is active and the
    // accessibility one is off, and the checks after the size change expect the reverse.
    for (const auto& c : regular) EXPECT_TRUE(c->isActive());
    for (const auto& c : accessible) EXPECT_FALSE(c->isActive());
    // Each constraint is named as the accessor that keeps it.
    const std::pair<UXLayoutConstraintRef, const char*> named[] = {
        {row->titleLabelFirstBaselineLayoutConstraint(), "titleLabelFirstBaselineLayoutConstraint"},
        {row->dateTimeLabelLastBaselineLayoutConstraint(), "dateTimeLabelLastBaselineLayoutConstraint"},
        {row->activityButtonsViewCenterYLayoutConstraint(), "activityButtonsViewCenterYLayoutConstraint"},
        {row->accessibilityDurationLabelLastBaselineLayoutConstraint(), "accessibilityDurationLabelLastBaselineLayoutConstraint"},
        {row->subtitleLabelLastBaselineLayoutConstraint(), "subtitleLabelLastBaselineLayoutConstraint"},
    };
    for (const auto& [constraint, name] : named) EXPECT_EQ(constraint->identifier(), name);
    for (const auto& c : regular) EXPECT_FALSE(c->identifier().empty());
    for (const auto& c : accessible) EXPECT_FALSE(c->identifier().empty());
    EXPECT_EQ(row->dateLabel->textAlignment(), UXTextAlignment::Right);
    EXPECT_EQ(row->titleLabel->numberOfLines(), 1);

    // The row is not told of the new size directly and has to pick it up from the application. The
    // run loop gets its turn first and layout is forced after that, before the sets are compared
    // again.
    UXApplication::sharedApplication()->_setPreferredContentSizeCategory(UXContentSizeCategoryAccessibilityMedium);
    runUntilQuiet(1);
    row->layoutIfNeeded();
    for (const auto& c : regular) EXPECT_FALSE(c->isActive());
    for (const auto& c : accessible) EXPECT_TRUE(c->isActive());
    EXPECT_TRUE(row->titleLabelFirstBaselineLayoutConstraint()->isActive()) << "always on";
    EXPECT_EQ(row->dateLabel->textAlignment(), UXTextAlignment::Left);
    // Zero means no limit on lines, so a large subtitle can wrap where the regular layout keeps
    // the title to one line.
    EXPECT_EQ(row->subtitleLabel->numberOfLines(), 0);
    // Just the attribute of the second anchor is compared, not the constants of the two
    // constraints.
    EXPECT_EQ(row->accessibilityDateLabelFirstBaselineLayoutConstraint()->secondAnchor()->attribute(),
              row->accessibilityDateTimeLabelFirstBaselineLayoutConstraint()->secondAnchor()->attribute())
        << "date and date-time share one position";
}

}  // namespace
