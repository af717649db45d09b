/*
 * These tests drive the transcript view and the transcription progress view as live objects:
 * models go in, layout runs, taps are sent through a window, and the resulting texts, priorities,
 * colours and delegate calls are read back. Setting a different model refreshes the transcript
 * view, while a feedback tap goes through a link's URL to a numeric kind for the delegate and then
 * swaps the question for a thank-you line. Text size, darker colours and the internal-build switch
 * are shared by the whole process, so the base fixture puts them back after each test. Layout has
 * to run before constraints are read or character positions are tapped.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "phone/voicemail-views/VMMessageMetadataView.h"
#include "phone/voicemail-views/VMMessageTranscriptView.h"
#include "phone/voicemail-views/VMPlayerTimelineSlider.h"
#include "phone/voicemail-views/VMMessageTranscriptionProgressView.h"
#include "phone/voicemail-views/tests/VoicemailViewsTestBundle.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/fs/KQBitmapStore.h"
#include "platform/ui/UXAccessibilityTesting.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXPNGWriter.h"
#include "platform/ui/UXTestDriver.h"

namespace {

class TranscriptViewTest : public VoicemailViewsTest {
protected:
    // These settings outlive the views, so a value left behind would leak into the next test. They
    // are restored before the base class tears down its own part.
    void TearDown() override
    {
        KQDeviceTesting::setInternalInstall(std::nullopt);
        UXAccessibilityTesting::setDarkerSystemColorsEnabled(false);
        UXApplication::sharedApplication()->_setPreferredContentSizeCategory(UXContentSizeCategoryLarge);
        VoicemailViewsTest::TearDown();
    }
    // Rating 3 makes the level High, so title, transcript and feedback all have text. Each call
    // returns a new object, which matters because the view ignores a model it already holds.
    static std::shared_ptr<VMMessageTranscriptViewModel> model(bool transcribing = false)
    {
        VMStoreRecord record;
        record.identifier = 7;
        auto made = VMMessageTranscriptViewModel::initWithMessage(
            *VMVoicemail::voicemailWithRecordTranscript(record, VMTranscript::initWithString("call me", 0.9f, 3)));
        made->setTranscribing(transcribing);
        return made;
    }
    static std::string textOf(const UXAttributedStringRef& text) { return text ? text->string() : "<none>"; }
};

// Records calls in the order they arrive. The tap's state is copied at the time of the call, since
// a recognizer's state moves on afterwards.
struct TranscriptListener : VMMessageTranscriptViewDelegate {
    std::vector<uint64_t> feedback;
    std::vector<UXGestureRecognizerState> taps;
    void messageTranscriptViewDidReceiveTapGesture(VMMessageTranscriptView&, UXTapGestureRecognizer& recognizer) override
    {
        taps.push_back(recognizer.state());
    }
    void messageTranscriptViewDidReportFeedback(VMMessageTranscriptView&, uint64_t kind) override { feedback.push_back(kind); }
};

TEST_F(TranscriptViewTest, ModelsRefreshOnceAndPrioritiesFollowTheFlags)
{
    auto view = VMMessageTranscriptView::init();
    // No model has been set yet, so the title seen here is the view's own starting text.
    view->layoutIfNeeded();
    EXPECT_EQ(view->titleLabel->text(), "Transcription");
    auto first = model(true);
    view->setViewModel(first);
    EXPECT_EQ(first->tintColorDelegate(), view);
    EXPECT_FALSE(view->indicatorView->isHidden());
    EXPECT_TRUE(view->indicatorView->isAnimating());
    EXPECT_TRUE(view->feedbackTextView->isHidden());
    // Two constraints compete for the title's position, and the view picks one by giving it 999
    // and the other 1. Both values are below the required 1000, so the priorities can change while
    // the constraints are active.
    EXPECT_EQ(view->titleLabelFirstBaselineLayoutConstraint->priority(), 1);
    EXPECT_EQ(view->titleLabelTopLayoutConstraint->priority(), 999);

    // A marker written behind the model's back. A refresh would overwrite it, so its survival
    // shows that setting the same model again does nothing.
    view->textView->setAttributedText(UXAttributedString::initWithString("touched"));
    view->setViewModel(first);
    EXPECT_EQ(textOf(view->textView->attributedText()), "touched") << "the same model refreshes nothing";

    view->setViewModel(model(false));
    EXPECT_TRUE(view->indicatorView->isHidden());
    EXPECT_FALSE(view->indicatorView->isAnimating());
    EXPECT_FALSE(view->feedbackTextView->isHidden());
    EXPECT_EQ(view->titleLabelFirstBaselineLayoutConstraint->priority(), 999);
    EXPECT_EQ(view->titleLabelTopLayoutConstraint->priority(), 1);
    EXPECT_EQ(textOf(view->feedbackTextView->attributedText()), "Was this transcription useful or not useful?");

    // Without title and feedback line, the transcript takes its top from one constraint and its
    // bottom from another, and both rise to 999 while the one that ties it to the title drops to
    // 1.
    view->setHideAccessoryViews(true);
    EXPECT_TRUE(view->titleLabel->isHidden());
    EXPECT_TRUE(view->feedbackTextView->isHidden());
    EXPECT_EQ(view->textViewFirstBaselineWithoutAccessoryViewsLayoutConstraint->priority(), 999);
    EXPECT_EQ(view->textViewBottomLayoutConstraint->priority(), 999);
    EXPECT_EQ(view->textViewFirstBaselineLayoutConstraint->priority(), 1);
    view->setViewModel(model(true));
    EXPECT_FALSE(view->indicatorView->isHidden()) << "the indicator still shows with accessories hidden";
    // Two conditions decide about the feedback line. A finished transcription would show it, but
    // the hide flag wins, and this must hold when a model arrives after the flag was set.
    view->setViewModel(model(false));
    EXPECT_TRUE(view->feedbackTextView->isHidden()) << "a new model does not bring back a hidden feedback line";
    view->setHideAccessoryViews(false);
    EXPECT_FALSE(view->titleLabel->isHidden());
    EXPECT_EQ(view->textViewFirstBaselineLayoutConstraint->priority(), 999);
}

TEST_F(TranscriptViewTest, ConstraintsCarryTheirIdentifiersAndTheTitleWrapsOnlyAtAccessibilitySizes)
{
    auto view = VMMessageTranscriptView::init();
    view->layoutIfNeeded();
    // Both names hold the same constraint object, so a change of constant or priority through one
    // is seen through the other.
    EXPECT_EQ(view->feedbackTextViewTopLayoutConstraint, view->textViewLastBaselineLayoutConstraint);
    EXPECT_EQ(view->indicatorViewTopLayoutConstraint->constant(), 22);
    EXPECT_EQ(view->textViewBottomLayoutConstraint->identifier(), "textViewBottomLayoutConstraint");
    EXPECT_TRUE(view->feedbackTextViewBottomLayoutConstraint->isActive());
    EXPECT_EQ(view->titleLabel->numberOfLines(), 1);
    EXPECT_FALSE(view->feedbackTextView->isSelectable());
    // With no padding the text starts at the view's left edge, which the tap tests rely on when
    // they turn character widths into window points.
    EXPECT_EQ(view->feedbackTextView->textContainer().lineFragmentPadding, 0);
    EXPECT_EQ(view->textView->lineHeight(), view->textViewLineHeight());
    // The recognizers are counted as well as checked, because the loop alone would also pass if
    // the text view had no long press at all.
    size_t longPresses = 0;
    for (const auto& recognizer : view->feedbackTextView->gestureRecognizers()) {
        if (!kq::as<UXLongPressGestureRecognizer>(recognizer)) continue;
        ++longPresses;
        EXPECT_FALSE(recognizer->isEnabled());
    }
    EXPECT_EQ(longPresses, 1u);
    EXPECT_EQ(view->twoFingerTapRecognizer, nullptr) << "not an internal build";
    UXApplication::sharedApplication()->_setPreferredContentSizeCategory(UXContentSizeCategoryAccessibilityMedium);
    // The view learns of the new text size through the run loop, so it needs a turn before the
    // line count is read. Zero lines means no limit.
    runUntilQuiet(1);
    EXPECT_EQ(view->titleLabel->numberOfLines(), 0);
}

// Adds a key window around the view, since simulated taps are aimed at window points. The model is
// set and laid out before the delegate is attached, so the listener starts out empty.
class TranscriptTapTest : public TranscriptViewTest {
protected:
    void SetUp() override
    {
        TranscriptViewTest::SetUp();
        window = UXWindow::init();
        window->makeKeyAndVisible();
        view = VMMessageTranscriptView::init();
        window->addSubview(view);
        view->setFrame({0, 0, 320, 200});
        view->setViewModel(model());
        layOut();
        listener = std::make_shared<TranscriptListener>();
        view->setDelegate(listener);
    }
    // The feedback line takes its text's size where its constraints put it.
    void layOut()
    {
        // layoutIfNeeded does nothing when no layout is pending, so the request comes first.
        view->setNeedsLayout();
        view->layoutIfNeeded();
    }
    // The window point in the middle of the character at `index` of the feedback line, or `past` points
    // beyond its last one.
    GRPoint atCharacter(size_t index, double past = 0) const
    {
        // The middle of a character is the mean of two widths: the text before it and the text
        // through it. For index 34 these are the first 34 and the first 35 characters. This holds
        // only while the sentence fits on one line and uses the font of its first character
        // throughout.
        auto text = view->feedbackTextView->attributedText();
        auto font = text->attributesAtIndex(0).font;
        std::string before = text->substringWithRange({0, index});
        std::string through = text->substringWithRange({0, index + 1});
        const GRRect line = view->feedbackTextView->convertRectToView(view->feedbackTextView->bounds(), window.get());
        // A positive `past` takes over and the index no longer matters. The point then lies that
        // far to the right of the feedback view's own edge.
        const double x = past > 0 ? line.width() + past : (font->widthOfText(before) + font->widthOfText(through)) / 2;
        return {line.minX() + x, line.midY()};
    }
    std::shared_ptr<UXWindow> window;
    std::shared_ptr<VMMessageTranscriptView> view;
    std::shared_ptr<TranscriptListener> listener;
};

TEST_F(TranscriptTapTest, ALinkTapReportsItsKindAndTheLineTurnsIntoThanks)
{
    UXTestDriver::tap(atCharacter(1));      // "Was": no link
    UXTestDriver::tap(atCharacter(0, 4));   // beyond the text
    EXPECT_TRUE(listener->feedback.empty());
    EXPECT_EQ(textOf(view->feedbackTextView->attributedText()), "Was this transcription useful or not useful?");

    // "not useful" covers indexes 33 to 42, so 34 is its "o". The negative link is reported as
    // kind 1.
    UXTestDriver::tap(atCharacter(34));  // inside "not useful"
    EXPECT_EQ(listener->feedback, std::vector<uint64_t>{1});
    auto reported = view->feedbackTextView->attributedText();
    EXPECT_EQ(textOf(reported), "Thank you for your feedback.");
    // The thank-you line must carry no link, or a second tap on it would report feedback again.
    for (const auto& run : reported->runs()) EXPECT_FALSE(run.attributes.link);
    EXPECT_TRUE(reported->attributesAtIndex(0).font) << "takes the old first character's attributes";

    // A colour change makes the view build its texts again from the model. The thank-you line
    // lives only in the text view, so the question and its links return.
    UXAccessibilityTesting::setDarkerSystemColorsEnabled(true);
    EXPECT_EQ(textOf(view->feedbackTextView->attributedText()), "Was this transcription useful or not useful?")
        << "reverts when the colours change";
    layOut();                            // the thanks sized it to fit
    // The first "useful" covers indexes 23 to 28, and the positive link is reported as kind 2.
    UXTestDriver::tap(atCharacter(24));  // inside the first "useful"
    EXPECT_EQ(listener->feedback, (std::vector<uint64_t>{1, 2}));
}

TEST_F(TranscriptTapTest, UnknownLinksAreNeutralAndNothingOpensThem)
{
    // Only the negative and positive URLs have kinds of their own, and anything else counts as 0,
    // even with a foreign scheme. The method returns false for each of them, which tells the text
    // view not to open the link itself.
    struct Case {
        const char* url;
        uint64_t kind;
    } cases[] = {{"call-wright-voicemail-transcription://neutral", 0},
                 {"call-wright-voicemail-transcription://negative", 1},
                 {"call-wright-voicemail-transcription://positive", 2},
                 {"https://example.invalid/elsewhere", 0}};
    for (const auto& c : cases)
        EXPECT_FALSE(view->textViewShouldInteractWithURLInRangeInteraction(
            *view->feedbackTextView, *KQURL::URLWithString(c.url), {0, 1}, UXTextItemInteraction::InvokeDefaultAction));
    EXPECT_EQ(listener->feedback, (std::vector<uint64_t>{0, 1, 2, 0}));
    EXPECT_EQ(view->feedbackTextView->delegate(), view);
    EXPECT_EQ(view->textView->delegate(), nullptr) << "links in the transcript are not feedback";

    // A recognizer that has seen no touch is not in the Ended state, so the handler must return
    // before it looks for a link.
    auto untapped = UXTapGestureRecognizer::initWithAction([](UXGestureRecognizer&) {});
    view->handleFeedbackTextViewTapGesture(*untapped);
    EXPECT_EQ(listener->feedback.size(), 4u) << "a tap that has not ended reports nothing";

    view->setDelegate(nullptr);
    // A new model object forces a refresh, so the question with its links is certain to be there
    // for the tap.
    view->setViewModel(model());
    layOut();
    UXTestDriver::tap(atCharacter(24));
    EXPECT_EQ(textOf(view->feedbackTextView->attributedText()), "Thank you for your feedback.") << "without a delegate too";
}

// Every secondary grey of the message views is the view's higher-contrast variant: darker while darker
// system colours are on, also for views already on screen when the setting changes.
TEST_F(TranscriptViewTest, DarkerSystemColoursDarkenEverySecondaryGrey)
{
    // The views are made once, before the loop, so that the second round proves that existing
    // views change colour and not just new ones.
    auto row = VMMessageMetadataView::init();
    auto timeline = VMPlayerTimelineSlider::init();
    auto transcript = VMMessageTranscriptView::init();
    transcript->setViewModel(model());
    // The thumb as drawn, magnified so that its centre is well inside the circle: red, green, blue there.
    const auto thumbCentre = [&] {
        auto shown = UXImageView::initWithImage(timeline->slider()->currentThumbImage());
        shown->setFrame({0, 0, 30, 30});
        auto picture = UXViewPictureImage(*shown);
        // Checked with EXPECT and a plain return, because ASSERT macros work only in functions
        // that return void and this lambda returns a value.
        EXPECT_TRUE(picture && picture->bitmap());
        if (!picture || !picture->bitmap()) return std::array<int, 3>{};
        const auto& bitmap = *picture->bitmap();
        // Rows are packed with four bytes to a pixel, so the offset is (row * width + column) * 4.
        // In a bitmap of 30 by 30 the centre pixel would start at byte (15 * 30 + 15) * 4 = 1860.
        const uint8_t* p = bitmap.pixels.data() + (size_t(bitmap.height / 2) * bitmap.width + size_t(bitmap.width / 2)) * 4;
        return std::array<int, 3>{p[2], p[1], p[0]};  // stored blue, green, red, alpha
    };
    // Gives null for a missing or empty text, which has no character 0 to ask for attributes. The
    // ASSERT in the loop then stops with the name of the text concerned.
    const auto foreground = [](const UXAttributedStringRef& text) {
        return text && text->length() > 0 ? text->attributesAtIndex(0).foregroundColor : nullptr;
    };
    for (bool darker : {false, true}) {
        SCOPED_TRACE(darker ? "darker" : "plain");
        UXAccessibilityTesting::setDarkerSystemColorsEnabled(darker);
        const UXColorRef grey = UXColor::systemGrayColor();
        const UXColorRef expected = row->accessibilityHigherContrastTintColorForColor(grey);
        // Keeps the test meaningful: if the darker variant equalled the plain grey, every
        // comparison below would pass without any view having reacted.
        EXPECT_EQ(expected->isEqual(*grey), !darker);
        for (const auto& label : {row->durationLabel, row->dateTimeLabel, row->subtitleLabel, timeline->elapsedTimeLabel(),
                                  timeline->remainingTimeLabel()}) {
            ASSERT_TRUE(label->textColor());
            EXPECT_TRUE(label->textColor()->isEqual(*expected)) << label->text().value_or("");
        }
        struct Shown {
            const char* what;
            UXAttributedStringRef text;
        } shown[] = {{"the transcript's title", transcript->titleLabel->attributedText()},
                     {"the transcript", transcript->textView->attributedText()},
                     {"the feedback line", transcript->feedbackTextView->attributedText()}};
        for (const auto& [what, text] : shown) {
            const UXColorRef colour = foreground(text);
            ASSERT_TRUE(colour) << what;
            EXPECT_TRUE(colour->isEqual(*expected)) << what;
        }
        const auto centre = thumbCentre();
        // Colour components run from 0 to 1 and bitmap bytes from 0 to 255. The tolerance of 2
        // allows for rounding while drawing.
        const double want[3] = {expected->red(), expected->green(), expected->blue()};
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(centre[i], want[i] * 255, 2) << "the slider's thumb, component " << i;
    }
}

TEST_F(TranscriptViewTest, TheTwoFingerTapIsForInternalBuildsOnly)
{
    // Set before the view is created, because the recognizer is expected to exist as soon as init
    // returns. In an ordinary install the same field stays null.
    KQDeviceTesting::setInternalInstall(true);
    auto window = UXWindow::init();
    window->makeKeyAndVisible();
    auto view = VMMessageTranscriptView::init();
    window->addSubview(view);
    view->setFrame({0, 0, 320, 100});
    auto listener = std::make_shared<TranscriptListener>();
    view->setDelegate(listener);
    ASSERT_NE(view->twoFingerTapRecognizer, nullptr);
    EXPECT_EQ(view->twoFingerTapRecognizer->numberOfTouchesRequired(), 2);
    EXPECT_TRUE(UXTestDriver::tapWithTouches({100, 50}, 2));
    EXPECT_EQ(listener->taps, std::vector<UXGestureRecognizerState>{UXGestureRecognizerState::Ended});
    // This recognizer never saw a touch, yet the call is still passed on. That differs from the
    // feedback tap handler, which waits for the Ended state, so a listener here must look at the
    // state itself.
    view->handleTextViewTapGesture(*UXTapGestureRecognizer::initWithAction([](UXGestureRecognizer&) {}));
    EXPECT_EQ(listener->taps.size(), 2u) << "passed on whatever its state";
}

TEST_F(TranscriptViewTest, TheProgressViewFollowsItsProgressAndUnloadsInOrder)
{
    auto bar = VMMessageTranscriptionProgressView::initWithFrame({0, 0, 320, 40});
    bar->layoutIfNeeded();
    EXPECT_EQ(bar->titleLabel->text(), "Transcribing…");
    EXPECT_EQ(bar->foregroundView()->superview(), bar);
    // The array holds the addresses of the view's fields, not copies of them, so that the later
    // loop can see the fields themselves become null.
    const UXLayoutConstraintRef* all[] = {
        &bar->foregroundViewLeadingAnchorLayoutConstraint, &bar->foregroundViewTrailingAnchorLayoutConstraint,
        &bar->foregroundViewTopAnchorLayoutConstraint,     &bar->foregroundViewBottomAnchorLayoutConstraint,
        &bar->titleLabelCenterXLayoutConstraint,           &bar->titleLabelTrailingLayoutConstraint,
        &bar->titleLabelLeadingLayoutConstraint,           &bar->titleLabelFirstBaselineLayoutConstraint,
        &bar->progressViewCenterXLayoutConstraint,         &bar->progressViewLeadingLayoutConstraint,
        &bar->progressViewTrailingLayoutConstraint,        &bar->progressViewBottomLayoutConstraint};
    // These strong references keep the constraints alive after the view lets go of them, so that
    // each can still be asked whether it is active.
    std::vector<UXLayoutConstraintRef> loaded;
    for (const auto* c : all) {
        ASSERT_TRUE(*c);
        EXPECT_TRUE((*c)->isActive()) << (*c)->identifier();
        loaded.push_back(*c);
    }
    EXPECT_EQ(bar->titleLabelTrailingLayoutConstraint->constant(), 30);
    EXPECT_EQ(bar->progressViewBottomLayoutConstraint->constant(), 10);
    EXPECT_EQ(bar->titleLabelFirstBaselineLayoutConstraint->constant(), bar->titleLabelFirstBaselineLayoutConstraintConstant());
    // Unloading must do both things for each constraint: deactivate it and clear the field.
    // Clearing alone could leave an old constraint in force beside its replacement.
    bar->unloadConstraints();
    for (size_t i = 0; i < loaded.size(); ++i) {
        EXPECT_FALSE(loaded[i]->isActive()) << loaded[i]->identifier();
        EXPECT_EQ(*all[i], nullptr);
    }
    // With the fields empty, the next layout pass creates and activates the constraints again, so
    // unloading is not final.
    bar->layoutIfNeeded();
    EXPECT_TRUE(bar->titleLabelCenterXLayoutConstraint && bar->titleLabelCenterXLayoutConstraint->isActive()) << "loaded again";

    // One of four units gives 0.25. The bar is updated through the run loop, which is why each
    // change is followed by a run until idle.
    auto progress = KQProgress::progressWithTotalUnitCount(4);
    bar->progressView->setObservedProgress(progress);
    progress->setCompletedUnitCount(1);
    runUntilIdle();
    EXPECT_FLOAT_EQ(bar->progressView->progress(), 0.25f);
    progress->setCompletedUnitCount(4);
    runUntilIdle();
    EXPECT_FLOAT_EQ(bar->progressView->progress(), 1);
    // Once the observation ends, the bar keeps its last value. If it were still following, the
    // reset to 0 units would pull it from 1 down to 0.
    bar->progressView->setObservedProgress(nullptr);
    progress->setCompletedUnitCount(0);
    runUntilIdle();
    EXPECT_FLOAT_EQ(bar->progressView->progress(), 1) << "no longer followed";
}

}  // namespace
