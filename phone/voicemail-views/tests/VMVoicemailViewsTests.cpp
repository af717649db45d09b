/*
 * Checks the voicemail toolbar, activity buttons, message header, shared fonts and images, and the
 * app's string tables, without any view controller. The activity and header views create their
 * constraints on the first layout pass, so their tests look at them both before and after
 * layoutIfNeeded. The text size belongs to the shared application, not to a view: several tests
 * raise it and the fixture puts it back afterwards. Taps go to small listeners that record button
 * types as numbers, which lets a test compare their order as well as their values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "phone/voicemail-views/VMActivityButtonsView.h"
#include "phone/voicemail-views/VMMessageHeaderView.h"
#include "phone/voicemail-views/VMMessageToolbar.h"
#include "phone/voicemail-views/VMMessageTranscriptViewModel.h"
#include "phone/voicemail-views/VMVoicemailFontsAndImages.h"
#include "phone/voicemail-views/tests/VoicemailViewsTestBundle.h"
#include "platform/ui/UXAnimationTesting.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXLabel.h"

namespace {

class VoicemailViewsWidgetsTest : public VoicemailViewsTest {
protected:
    void TearDown() override
    {
        // The shared application outlives each test, so a raised text size would carry over. The
        // header test counts on Large when it expects a distance of exactly 20.
        UXApplication::sharedApplication()->_setPreferredContentSizeCategory(UXContentSizeCategoryLarge);
        VoicemailViewsTest::TearDown();
    }
};

// The toolbar's setDelegate accepts both this type and one that does not implement
// VMMessageToolbarDelegate, so conformance is settled when a tap is delivered or a delegate is
// set, not by the compiler.
struct ToolbarListener : KQObject, VMMessageToolbarDelegate {
    std::vector<uint64_t> types;
    void messageToolbarHandleActionForButtonType(VMMessageToolbar&, uint64_t type) override { types.push_back(type); }
};
// Has the operation under the same name but is no toolbar delegate.
struct NotAToolbarDelegate : KQObject {
    std::vector<uint64_t> types;
    // There is no override here: the method matches the delegate's in name and parameters only,
    // which must not be enough to receive a call.
    void messageToolbarHandleActionForButtonType(VMMessageToolbar&, uint64_t type) { types.push_back(type); }
};

// Implements the delegate interface alone, without KQObject, unlike the toolbar's listener. The
// event is ignored because only the button type and the order of calls are compared.
struct ActivityListener : VMActivityButtonsViewDelegate {
    std::vector<uint64_t> types;
    void activityButtonsViewHandleActionForButtonTypeEvent(VMActivityButtonsView&, uint64_t type,
                                                           const UXEvent*) override
    {
        types.push_back(type);
    }
};

// Writes a constraint as attribute number, relation, attribute number, so "3>=4" reads as top at
// or below a bottom and "9=9" as equal horizontal centres. A constraint without a second anchor
// ends in "c". Items and constants are left out, so a test that cares about them has to check them
// separately.
std::string describe(const UXLayoutConstraint& c)
{
    auto name = [](const UXLayoutAnchor& anchor) { return std::to_string(static_cast<int>(anchor.attribute())); };
    return name(c.firstAnchor()) + (c.relation() == UXLayoutRelation::Equal ? "=" : c.relation() == UXLayoutRelation::LessThanOrEqual ? "<=" : ">=") +
           (c.secondAnchor() ? name(*c.secondAnchor()) : "c");
}

TEST_F(VoicemailViewsWidgetsTest, ToolbarTitlesTapsAndHiding)
{
    auto toolbar = VMMessageToolbar::init();
    EXPECT_EQ(toolbar->audioRouteButton()->titleForState(UXControlState::Normal), "Speaker");
    EXPECT_EQ(toolbar->dialRequestButton()->titleForState(UXControlState::Normal), "Call Back");
    EXPECT_EQ(toolbar->trashButton()->titleForState(UXControlState::Normal), "Delete");
    EXPECT_EQ(toolbar->subviews().size(), 3u);
    EXPECT_EQ(toolbar->subviews()[0], toolbar->audioRouteButton());
    // With autoresizing translation left on, the layout system would add constraints of its own
    // that can conflict with the toolbar's.
    EXPECT_FALSE(toolbar->trashButton()->translatesAutoresizingMaskIntoConstraints());

    auto stranger = std::make_shared<NotAToolbarDelegate>();
    toolbar->setDelegate(stranger);
    toolbar->trashButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    EXPECT_TRUE(stranger->types.empty()) << "no conformance, no call";

    auto listener = std::make_shared<ToolbarListener>();
    toolbar->setDelegate(listener);
    for (const auto& button : {toolbar->audioRouteButton(), toolbar->dialRequestButton(), toolbar->trashButton()})
        button->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    // This button is not one of the toolbar's three, so handling it must report nothing. The list
    // stays at 1, 2, 3 for speaker, call back and delete.
    auto other = UXButton::initWithFrame({});
    toolbar->handleActionForButtonSenderEvent(*other, nullptr);
    EXPECT_EQ(listener->types, (std::vector<uint64_t>{1, 2, 3}));

    // Layout clears the pending update first. Without that, the flag checked after
    // setButtonTypeEnabled could be left over from creating the toolbar.
    toolbar->layoutIfNeeded();
    EXPECT_FALSE(toolbar->needsUpdateConstraints());
    toolbar->setButtonTypeEnabled(4, false);
    EXPECT_TRUE(toolbar->needsUpdateConstraints()) << "an unknown type still asks for an update";
    for (const auto& button : {toolbar->audioRouteButton(), toolbar->dialRequestButton(), toolbar->trashButton()})
        EXPECT_FALSE(button->isHidden());
    // The count is taken before hiding. An unchanged count means the hidden button still takes
    // part in layout, so the others do not have to be constrained anew.
    size_t active = toolbar->constraints().size();
    toolbar->setButtonTypeEnabled(2, false);
    EXPECT_TRUE(toolbar->dialRequestButton()->isHidden());
    EXPECT_EQ(toolbar->constraints().size(), active) << "hidden buttons keep their constraints";
    toolbar->setButtonTypeEnabled(2, true);
    EXPECT_FALSE(toolbar->dialRequestButton()->isHidden());
}

TEST_F(VoicemailViewsWidgetsTest, ToolbarIsARowOrAnAccessibilityColumnChosenAtLoading)
{
    // The form is picked at the first layout from the text size in force then: 14 constraints for
    // a row, 10 for a column. The indexes below depend on the order in which the toolbar lists its
    // constraints, so adding or moving one there shifts them.
    auto row = VMMessageToolbar::init();
    row->layoutIfNeeded();
    ASSERT_EQ(row->layoutConstraints().size(), 14u);
    EXPECT_EQ(describe(*row->layoutConstraints()[5]), "9=9") << "call back centred";
    EXPECT_EQ(describe(*row->layoutConstraints()[10]), "6=6") << "trash flush trailing";
    for (const auto& constraint : row->layoutConstraints()) {
        EXPECT_TRUE(constraint->isActive());
        EXPECT_EQ(constraint->constant(), 0);
    }
    // The size is raised after the row was laid out. That toolbar keeps its 14 constraints, and
    // only one laid out afterwards becomes a column.
    UXApplication::sharedApplication()->_setPreferredContentSizeCategory(UXContentSizeCategoryAccessibilityMedium);
    row->layoutIfNeeded();
    EXPECT_EQ(row->layoutConstraints().size(), 14u) << "fixed once loaded";

    auto column = VMMessageToolbar::init();
    column->layoutIfNeeded();
    ASSERT_EQ(column->layoutConstraints().size(), 10u);
    EXPECT_EQ(describe(*column->layoutConstraints()[5]), "3>=4") << "call back below the speaker";
    EXPECT_EQ(describe(*column->layoutConstraints()[9]), "4<=4") << "trash inside the bottom";
}

TEST_F(VoicemailViewsWidgetsTest, ToolbarFontsFollowTheTextSize)
{
    auto toolbar = VMMessageToolbar::init();
    toolbar->layoutIfNeeded();
    UXApplication::sharedApplication()->_setPreferredContentSizeCategory(UXContentSizeCategoryExtraExtraExtraLarge);
    // The test makes no call on the toolbar after changing the size, so the new font has to arrive
    // through the toolbar's own handling of the change, and this gives it time to run.
    runUntilQuiet(1);
    EXPECT_TRUE(toolbar->trashButton()->titleLabel()->font()->isEqual(*KJFonts::shortBodyFont()));
    EXPECT_EQ(toolbar->trashButton()->titleLabel()->font()->pointSize(), KJFonts::shortBodyFont()->pointSize());
}

TEST_F(VoicemailViewsWidgetsTest, FontsAndImagesAreMadeOnceAndImagesAreTemplates)
{
    UXFontRef fonts[3];
    // Two threads may ask for the font for the first time at once, and both must get the same
    // object. They write to different array elements, and the join comes before the comparison so
    // that the other thread's write is complete and visible.
    std::thread first([&] { fonts[0] = UXFontVoicemailUI::voicemailHeadlineShortFont(); });
    fonts[1] = UXFontVoicemailUI::voicemailHeadlineShortFont();
    first.join();
    EXPECT_EQ(fonts[0], fonts[1]);
    EXPECT_EQ(UXFontVoicemailUI::voicemailFootnoteFont(), UXFontVoicemailUI::voicemailFootnoteFont());
    EXPECT_EQ(UXFontVoicemailUI::voicemailCaptionRegularFont(), UXFontVoicemailUI::voicemailCaptionRegularFont());
    EXPECT_EQ(UXFontVoicemailUI::voicemailCaptionRegularFont()->fontDescriptor().textStyle, UXFontTextStyleCaption2);

    UXApplication::sharedApplication()->_setPreferredContentSizeCategory(UXContentSizeCategoryExtraExtraExtraLarge);
    // Pointer equality shows that the cached object itself is returned, so callers cannot expect
    // this font to be made again for a larger text size.
    EXPECT_EQ(UXFontVoicemailUI::voicemailHeadlineShortFont(), fonts[1]) << "a text-size change keeps them";

    auto play = UXImageVoicemailUI::voicemailPlayButtonImage();
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play, UXImageVoicemailUI::voicemailPlayButtonImage());
    // Mode 2 is the template mode, in which an image is drawn in the tint colour and its own
    // colours are ignored.
    EXPECT_EQ(play->renderingMode(), 2);
    EXPECT_EQ(UXImageVoicemailUI::voicemailPauseButtonImage()->renderingMode(), 2);
    EXPECT_NE(play, UXImageVoicemailUI::voicemailPauseButtonImage());
}

TEST_F(VoicemailViewsWidgetsTest, ActivityButtonsLayoutFadesAndTaps)
{
    auto view = VMActivityButtonsView::init();
    // The constraint fields are null until the first layout pass, so code that uses them has to
    // run after it.
    EXPECT_EQ(view->actionButtonLeadingLayoutConstraint, nullptr);
    view->layoutIfNeeded();
    // infoButtonLeadingLayoutConstraint is missing from this table because it is the same object
    // as actionButtonTrailingLayoutConstraint and can carry only one identifier, the action
    // button's.
    const std::pair<UXLayoutConstraintRef, const char*> named[] = {
        {view->actionButtonLeadingLayoutConstraint, "actionButtonLeadingLayoutConstraint"},
        {view->actionButtonTrailingLayoutConstraint, "actionButtonTrailingLayoutConstraint"},
        {view->actionButtonTopLayoutConstraint, "actionButtonTopLayoutConstraint"},
        {view->actionButtonBottomLayoutConstraint, "actionButtonBottomLayoutConstraint"},
        {view->infoButtonTrailingLayoutConstraint, "infoButtonTrailingLayoutConstraint"},
        {view->infoButtonCenterYLayoutConstraint, "infoButtonCenterYLayoutConstraint"},
        {view->infoButtonTopLayoutConstraint, "infoButtonTopLayoutConstraint"},
        {view->infoButtonBottomLayoutConstraint, "infoButtonBottomLayoutConstraint"},
    };
    for (const auto& [constraint, name] : named) {
        ASSERT_NE(constraint, nullptr) << name;
        EXPECT_EQ(constraint->identifier(), name);
        EXPECT_TRUE(constraint->isActive()) << name;
    }
    EXPECT_EQ(view->infoButtonLeadingLayoutConstraint, view->actionButtonTrailingLayoutConstraint);
    EXPECT_EQ(view->actionButtonTrailingLayoutConstraint->constant(), 24);
    // The info button is the constraint's first item, so the positive 24 pushes it away from the
    // action button. With the items swapped, the same gap would need -24.
    EXPECT_EQ(view->actionButtonTrailingLayoutConstraint->firstAnchor().item(), view->infoButton());
    // Two fields point to one constraint, so rewriting the constants through either name sets the
    // same gap. Both names have to agree on 24, or the last one written would win.
    view->updateConstraintsConstants();
    EXPECT_EQ(view->infoButtonLeadingLayoutConstraint->constant(), 24) << "the shared constraint stays at 24";
    EXPECT_EQ(view->infoButton()->buttonType(), UXButtonType::InfoDark);

    view->setButtonTypeEnabled(3, false);
    EXPECT_TRUE(view->needsUpdateConstraints());
    EXPECT_TRUE(UXAnimationTesting::records().empty()) << "type 3 changes no alpha";
    view->setButtonTypeEnabled(1, false);
    // The alpha already reads 0 although the fade is recorded with a duration of 0.3, so the final
    // value can be checked without advancing time. The info button must stay at 1, since only the
    // named type fades.
    EXPECT_EQ(view->actionButton()->alpha(), 0);
    EXPECT_EQ(view->infoButton()->alpha(), 1);
    auto fades = UXAnimationTesting::recordsChanging(*view->actionButton(), "alpha");
    ASSERT_EQ(fades.size(), 1u);
    EXPECT_DOUBLE_EQ(fades[0].duration, 0.3);
    // The toolbar sets isHidden on a disabled button, whereas this view only makes it transparent
    // and leaves it in the hierarchy.
    EXPECT_TRUE(view->actionButton()->isDescendantOfView(*view)) << "keeps its place";
    view->setButtonTypeEnabled(1, true);
    EXPECT_EQ(view->actionButton()->alpha(), 1);

    view->actionButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);  // no delegate: nothing
    auto listener = std::make_shared<ActivityListener>();
    view->setDelegate(listener);
    view->infoButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    view->actionButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    auto other = UXButton::initWithFrame({});
    view->handleActionForButtonSenderEvent(*other, nullptr);
    // The info button was tapped first, so the list is 2 then 1. The reversed order shows that
    // types are reported as taps arrive, and the unrelated button adds nothing.
    EXPECT_EQ(listener->types, (std::vector<uint64_t>{2, 1}));
}

TEST_F(VoicemailViewsWidgetsTest, HeaderStacksItsLabelsByBaselinesAfterTheFirstPass)
{
    auto header = VMMessageHeaderView::init();
    EXPECT_TRUE(header->subviewsLoaded);
    EXPECT_FALSE(header->subviewsLayoutConstraintsLoaded);
    EXPECT_TRUE(header->constraints().empty()) << "none before the first constraints pass";
    // Updating the constants before any constraint exists must do nothing: it may neither fail on
    // the null fields nor create the constraints early.
    header->updateConstraintsConstants();
    EXPECT_EQ(header->headlineLabelFirstBaselineAnchorLayoutConstraint, nullptr);
    EXPECT_EQ(header->subviews(), (std::vector<std::shared_ptr<UXView>>{header->headlineLabel, header->subheadlineLabel,
                                                                        header->dateLabel}));
    EXPECT_TRUE(header->headlineLabel->font()->isEqual(*UXFontVoicemailUI::voicemailHeadlineShortFont()));

    header->layoutIfNeeded();
    ASSERT_TRUE(header->subviewsLayoutConstraintsLoaded);
    EXPECT_EQ(header->constraints().size(), 8u) << "the two label-to-label ones name only labels";
    // The labels form a chain: the subheadline hangs from the headline's first baseline and the
    // date from the subheadline's. Moving the headline therefore moves both labels below it.
    auto subheadline = header->subheadlineLabelFirstBaselineAnchorLayoutConstraint;
    EXPECT_EQ(subheadline->secondAnchor()->item(), header->headlineLabel);
    EXPECT_EQ(subheadline->secondAnchor()->attribute(), UXLayoutAttribute::FirstBaseline);
    EXPECT_EQ(header->dateLabelFirstBaselineAnchorLayoutConstraint->secondAnchor()->item(), header->subheadlineLabel);
    EXPECT_EQ(header->headlineLabelFirstBaselineAnchorLayoutConstraint->identifier(), "headlineLabelFirstBaselineAnchorLayoutConstraint");
    EXPECT_EQ(header->subheadlineLabelFirstBaselineAnchorLayoutConstraint->identifier(),
              "subheadlineLabelFirstBaselineAnchorLayoutConstraint");
    EXPECT_EQ(header->dateLabelFirstBaselineAnchorLayoutConstraint->identifier(), "dateLabelFirstBaselineAnchorLayoutConstraint");
    // Distances grow with the text size and are rounded up to a whole point. The headline's starts
    // from 28 and the subheadline's from 20, each scaled by a different font.
    EXPECT_EQ(header->headlineLabelFirstBaselineAnchorLayoutConstraint->constant(),
              std::ceil(UXFontVoicemailUI::voicemailHeadlineShortFont()->_scaledValueForValue(28)));
    EXPECT_EQ(subheadline->constant(), 20) << "the default text size";

    UXApplication::sharedApplication()->_setPreferredContentSizeCategory(UXContentSizeCategoryExtraExtraExtraLarge);
    // Changing the text size here does not count on the header noticing by itself. Marking the
    // constraints out of date makes the next layout run another constraints pass, which writes the
    // new constant.
    header->setNeedsUpdateConstraints();
    header->layoutIfNeeded();
    EXPECT_EQ(subheadline->constant(), std::ceil(KJFonts::shortBodyFont()->_scaledValueForValue(20)));
    EXPECT_GT(subheadline->constant(), 20);
    // The count staying at 8 and the earlier subheadline pointer still being active show that the
    // pass changed existing constraints. Making them again would leave duplicates or stale
    // pointers in the fields.
    EXPECT_EQ(header->constraints().size(), 8u) << "later passes only rewrite constants";
    EXPECT_TRUE(subheadline->isActive());
}

TEST_F(VoicemailViewsWidgetsTest, HeaderSettersCompareIdentity)
{
    auto header = VMMessageHeaderView::init();
    auto name = std::make_shared<const std::string>("Alex");
    header->setLocalizedHeadline(name);
    EXPECT_EQ(header->localizedHeadline(), "Alex");
    // Drawing clears the mark left by the first write. Otherwise needsDisplay would be true
    // whether or not the second call wrote anything.
    header->headlineLabel->displayIfNeeded();
    header->setLocalizedHeadline(name);
    EXPECT_FALSE(header->headlineLabel->needsDisplay()) << "the very object: nothing written";
    // The setter compares pointers, not characters, so the same text in a new string object costs
    // a redraw. Callers that want to avoid one have to pass the same object again.
    header->setLocalizedHeadline(std::make_shared<const std::string>("Alex"));
    EXPECT_TRUE(header->headlineLabel->needsDisplay()) << "an equal but distinct string is written";
    header->setLocalizedSubheadline(std::make_shared<const std::string>("mobile"));
    header->setLocalizedDate(std::make_shared<const std::string>("Today"));
    EXPECT_EQ(header->localizedSubheadline(), "mobile");
    EXPECT_EQ(header->localizedDate(), "Today");
    // Null clears the text, and the getter then reports no value, not an empty string.
    header->setLocalizedDate(nullptr);
    EXPECT_EQ(header->localizedDate(), std::nullopt);
}

}  // namespace

namespace {

// The app's own tables must answer every key the views look up, or a title
// or a quotation mark silently comes out empty.
TEST_F(VoicemailViewsWidgetsTest, TheAppsStringTablesCarryEveryKeyTheViewsRead)
{
    // The tables are read from the app's own resources by path, so the lookups below do not depend
    // on which bundle is the main one.
    auto app = KQBundle::bundleWithPath(KQ_TEST_CALLWRIGHT_RESOURCES);
    ASSERT_NE(app, nullptr);
    const std::pair<const char*, std::vector<const char*>> tables[] = {
        {"General",
         {"VOICEMAIL_TRANSCRIPTION_QUOTE_PREFIX", "VOICEMAIL_TRANSCRIPTION_QUOTE_SUFFIX",
          "VOICEMAIL_TRANSCRIPTION_LOW_CONFIDENCE_WORD_REPLACEMENT",
          "VOICEMAIL_TRANSCRIPTION_LOW_CONFIDENCE_WORD_REPLACEMENT_CHARACTER"}},
        {"VoicemailUI",
         {"VOICEMAILUI_MESSAGE_TOOLBAR_BUTTON_TITLE_SPEAKER", "VOICEMAILUI_MESSAGE_TOOLBAR_BUTTON_TITLE_CALL_BACK",
          "VOICEMAILUI_MESSAGE_TOOLBAR_BUTTON_TITLE_TRASH", "VOICEMAILUI_MESSAGE_TRANSCRIPT_VIEW_TITLE",
          "VOICEMAILUI_MESSAGE_TRANSCRIPT_VIEW_TITLE_CONFIDENCE_LOW",
          "VOICEMAILUI_MESSAGE_TRANSCRIPT_VIEW_MESSAGE_TRANSCRIBING",
          "VOICEMAILUI_MESSAGE_TRANSCRIPT_VIEW_MESSAGE_TRANSCRIBE_ERROR",
          "VOICEMAILUI_MESSAGE_TRANSCRIPT_VIEW_MESSAGE_CONFIDENCE_NONE",
          "VOICEMAILUI_MESSAGE_TRANSCRIPT_VIEW_FEEDBACK_CONFIDENCE_NONE",
          "VOICEMAILUI_MESSAGE_TRANSCRIPT_VIEW_FEEDBACK_WITH_OPTIONS_%_OR_%",
          "VOICEMAILUI_MESSAGE_TRANSCRIPT_VIEW_FEEDBACK_OPTION_POSITIVE",
          "VOICEMAILUI_MESSAGE_TRANSCRIPT_VIEW_FEEDBACK_OPTION_NEGATIVE",
          "VOICEMAILUI_MESSAGE_TRANSCRIPT_VIEW_FEEDBACK_REPORTED"}},
        {"Voicemail", {"UNKNOWN_DURATION"}},
    };
    for (const auto& [table, keys] : tables)
        for (const char* key : keys) {
            // The fallback makes the two failures distinct: a key that is absent returns
            // "<missing>", while a key present with an empty text returns "". Both would leave a
            // gap on screen.
            std::string text = app->localizedStringForKey(key, "<missing>", table);
            EXPECT_NE(text, "<missing>") << table << " " << key;
            EXPECT_NE(text, "") << table << " " << key;
        }

    // The shipped sentence takes both option texts, so both get their link.
    KQBundle::setMainBundle(app);
    VMStoreRecord record;
    auto model = VMMessageTranscriptViewModel::initWithMessage(
        *VMVoicemail::voicemailWithRecordTranscript(record, VMTranscript::initWithString("call me", 0.9f, 3)));
    size_t links = 0;
    // Only runs that carry a link count, so plain text around the options adds nothing. One link
    // for the positive and one for the negative option make 2.
    for (const auto& run : model->localizedAttributedFeedbackText()->runs()) links += run.attributes.link ? 1 : 0;
    EXPECT_EQ(links, 2u);
}

}  // namespace
