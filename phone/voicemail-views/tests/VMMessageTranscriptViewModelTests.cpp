/*
 * These tests build a transcript view model from a made-up stored voicemail and check what it
 * gives a view: flags copied from the record, a confidence level, and the title, body and feedback
 * texts with their links, fonts and colours. The helpers at the top do the plumbing: one pair
 * turns a transcript, or a confidence and rating, into a model, and the other flattens attributed
 * text into plain strings that can be compared. Several tests change a preference, the main bundle
 * or the delegate after the model exists and ask the same model again, so they depend on the texts
 * and the level being worked out at each call. Stored transcript and displayed transcript are
 * separate: formatting for display must leave the stored one as it was.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "phone/shared/PHPreferences.h"
#include "phone/voicemail-views/PHVoicemailFormatting.h"
#include "phone/voicemail-views/VMMessageTranscriptViewModel.h"
#include "phone/voicemail-views/VMVoicemailFontsAndImages.h"
#include "phone/voicemail-views/tests/VoicemailViewsTestBundle.h"
#include "platform/kits/telephonyinterface/KJView.h"

namespace {

using Level = VMMessageTranscriptConfidence;

class TranscriptViewModelTest : public VoicemailViewsTest {};

// A null transcript is a valid argument and stands for a message that has none. The flags go into
// the record before the voicemail is built, because the model takes its rated and transcribing
// state from there.
std::shared_ptr<VMMessageTranscriptViewModel> modelFor(VMTranscriptRef transcript, uint32_t flags = 0)
{
    VMStoreRecord record;
    record.identifier = 7;
    record.flags = flags;
    return VMMessageTranscriptViewModel::initWithMessage(*VMVoicemail::voicemailWithRecordTranscript(record, transcript));
}

std::shared_ptr<VMMessageTranscriptViewModel> modelWith(float confidence, int rating)
{
    return modelFor(VMTranscript::initWithString("call me", confidence, rating));
}

// Null becomes a visible marker, so a failed comparison tells a missing text from an empty one.
std::string textOf(const UXAttributedStringRef& text) { return text ? text->string() : "<none>"; }

// Gives one pair of linked text and URL for each run that has a link, in text order. A link whose
// range were split by another attribute would show up as two pairs.
std::vector<std::pair<std::string, std::string>> linksOf(const UXAttributedString& text)
{
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& run : text.runs())
        if (run.attributes.link) out.emplace_back(text.substringWithRange(run.range), *run.attributes.link);
    return out;
}

// The answer is null until a test sets it, which lets one object play both a delegate with no
// colour to offer and one that has one.
struct HigherContrast : VMTranscriptTintColorDelegate {
    UXColorRef answer;
    UXColorRef _accessibilityHigherContrastTintColorForColor(const UXColorRef&) override { return answer; }
};

TEST_F(TranscriptViewModelTest, CreationCopiesTheMessageAndFormatsWithPlaceholders)
{
    // The segment starts at character 5 and is 2 long, so it covers "mx". Each of its characters
    // turns into a bullet, and U+2060, the word joiner, sits between the two so that a line cannot
    // break there.
    auto model = modelFor(VMTranscript::initWithString("call mx now", 0.5f, 2, {{5, 2, 0.1f, 0}}));
    EXPECT_FALSE(model->donated()) << "the service's confidence rating is no rating of the user's";
    EXPECT_FALSE(model->isTranscribing());
    EXPECT_TRUE(model->transcriptionAttempted());
    EXPECT_TRUE(model->isTranscriptionAvailable());
    EXPECT_FLOAT_EQ(model->messageTranscriptConfidence(), 0.5f);
    EXPECT_EQ(model->messageTranscriptConfidenceRating(), 2u);
    EXPECT_EQ(textOf(model->messageTranscriptAttributedText()), "call •\u2060• now");

    // The user rated this transcript, and the service is transcribing the message again.
    auto rated = modelFor(VMTranscript::initWithString("call me", 0.9f), kVMFlagTranscriptionRated | kVMFlagTranscribing);
    EXPECT_TRUE(rated->donated());
    EXPECT_TRUE(rated->isTranscribing());

    auto none = modelFor(nullptr);
    EXPECT_FALSE(none->donated());
    EXPECT_FLOAT_EQ(none->messageTranscriptConfidence(), 0);
    EXPECT_EQ(none->messageTranscriptConfidenceRating(), 0u);
    EXPECT_EQ(none->messageTranscriptAttributedText(), nullptr);
}

TEST_F(TranscriptViewModelTest, ConfidenceLevelByTheModelsOwnComparisons)
{
    // Ratings 1, 2 and 3 settle the level alone, even against a confidence of 0.99, 0 or NaN.
    // Ratings 0 and 4 leave it to the confidence: 0.6879 is High, 0.6878 is Low and 0.45096 is
    // already None. NaN fails every ordered comparison, so with rating 0 it ends as Undetermined
    // and not as None.
    const float nan = std::nanf("");
    struct Case {
        int rating;
        float confidence;
        Level level;
    } cases[] = {
        {1, 0.99f, Level::None},       {2, 0.99f, Level::Low},   {3, 0.0f, Level::High}, {3, nan, Level::High},
        {0, 0.6879f, Level::High},     {0, 0.6878f, Level::Low}, {0, 0.5f, Level::Low},  {0, 0.45096f, Level::None},
        {0, 0.0f, Level::None},        {0, nan, Level::Undetermined}, {4, 0.9f, Level::High}, {4, 0.5f, Level::Low},
    };
    for (const Case& c : cases)
        EXPECT_EQ(modelWith(c.confidence, c.rating)->confidence(), c.level) << c.rating << " " << c.confidence;
    EXPECT_EQ(modelFor(nullptr)->confidence(), Level::None) << "no transcript: 0 and 0";

    auto model = modelWith(0.6f, 0);
    // By the table above, 0.6 with rating 0 lies in the Low band. Lowering this threshold to 0.5
    // lifts the same model to High, which a level stored at creation could not do.
    PHPreferencesSetValueInDomain(PHVoicemailTranscriptLowQualityConfidenceThresholdKey, KQValue(0.5), std::nullopt);
    EXPECT_EQ(model->confidence(), Level::High) << "thresholds read at every call";
}

TEST_F(TranscriptViewModelTest, TextsPerLevel)
{
    struct Case {
        Level level;
        const char* title;
        const char* text;
        const char* feedback;
    } cases[] = {
        {Level::High, "Transcription", "\u201Ccall me\u201D", "Was this transcription useful or not useful?"},
        {Level::Low, "Transcription (Low Confidence)", "\u201Ccall me\u201D", "Was this transcription useful or not useful?"},
        {Level::None, "<none>", "Unable to transcribe this message", "Report a problem with transcription"},
        {Level::Undetermined, "<none>", "<none>", "<none>"},
    };
    // The model itself is High, yet each row passes its own level, so these methods must go by the
    // argument. The calls without an argument further down use the model's level.
    auto model = modelWith(0.9f, 0);
    for (const Case& c : cases) {
        EXPECT_EQ(textOf(model->localizedAttributedTitleForConfidence(c.level)), c.title);
        EXPECT_EQ(textOf(model->localizedAttributedTextForConfidence(c.level)), c.text);
        EXPECT_EQ(textOf(model->localizedAttributedFeedbackTextForConfidence(c.level)), c.feedback);
    }
    EXPECT_EQ(textOf(model->localizedAttributedTitle()), "Transcription");
    EXPECT_EQ(textOf(modelFor(nullptr)->localizedAttributedText()), "Unable to transcribe this message");
    // NaN with no rating is Undetermined, and that level has no text, so the result is null and
    // not the "Unable to transcribe" line.
    EXPECT_EQ(textOf(modelWith(std::nanf(""), 0)->localizedAttributedText()), "<none>");

    // Status texts win over the transcript, transcribing over a failed attempt;
    // the title and feedback still follow the level.
    model->setTranscriptionAvailable(false);
    EXPECT_EQ(textOf(model->localizedAttributedText()), "Transcription not available");
    model->setTranscribing(true);
    EXPECT_EQ(textOf(model->localizedAttributedText()), "Transcribing…");
    EXPECT_EQ(textOf(model->localizedAttributedTitle()), "Transcription");
    // Status lines are centred, while a quoted transcript keeps natural alignment, as the next
    // test checks.
    auto status = model->localizedAttributedText()->attributesAtIndex(0);
    EXPECT_EQ(status.paragraphStyle->alignment, UXTextAlignment::Center);
}

TEST_F(TranscriptViewModelTest, TheQuotedTranscriptTakesOneLookAndIndentsUnderTheOpeningQuote)
{
    // Characters 3 to 7, "there", are the low-confidence segment. Display formatting has to even
    // out whatever the stored text carries there, or the run count below would exceed one.
    auto model = modelFor(VMTranscript::initWithString("hi there", 0.9f, 3, {{3, 5, 0.1f, 0}}));
    auto text = model->localizedAttributedText();
    ASSERT_NE(text, nullptr);
    ASSERT_EQ(text->runs().size(), 1u) << "colour, font and paragraph replaced over the whole text";
    auto attributes = text->runs()[0].attributes;
    EXPECT_TRUE(UXColorEqual(attributes.foregroundColor, UXColor::systemGrayColor()));
    EXPECT_TRUE(attributes.font->isEqual(*KJFonts::shortBodyFont()));
    EXPECT_EQ(attributes.paragraphStyle->alignment, UXTextAlignment::Natural);
    // The head indent applies to the lines after the first. Making it as wide as the opening quote
    // lines wrapped text up with the first letter and not with the quote mark.
    EXPECT_DOUBLE_EQ(attributes.paragraphStyle->headIndent, PHVoicemailTranscriptAttributedPrefix()->size().width);
    EXPECT_GT(attributes.paragraphStyle->headIndent, 0);
    EXPECT_EQ(model->messageTranscriptAttributedText()->string(), "hi •\u2060•\u2060•\u2060•\u2060•")
        << "the stored text is untouched";
}

TEST_F(TranscriptViewModelTest, FeedbackLinksMarkFirstOccurrencesOnly)
{
    auto model = modelWith(0.9f, 0);
    auto feedback = model->localizedAttributedFeedbackText();
    ASSERT_NE(feedback, nullptr);
    using Links = std::vector<std::pair<std::string, std::string>>;
    // In the English sentence "useful" first occurs at index 23 and "not useful" at 33. The second
    // "useful" lies inside the negative option, so linking every occurrence would put the positive
    // link over part of the negative one.
    EXPECT_EQ(linksOf(*feedback), (Links{{"useful", "call-wright-voicemail-transcription://positive"},
                                         {"not useful", "call-wright-voicemail-transcription://negative"}}));
    EXPECT_TRUE(feedback->attributesAtIndex(0).font->isEqual(*UXFontVoicemailUI::voicemailFootnoteFont()));
    EXPECT_EQ(linksOf(*model->localizedAttributedFeedbackTextForConfidence(Level::None)),
              (Links{{"Report a problem with transcription", "call-wright-voicemail-transcription://report-feedback"}}));
    EXPECT_EQ(VMMessageTranscriptViewModel::neutralFeedbackURL().absoluteString(),
              "call-wright-voicemail-transcription://report-feedback");

    // A sentence without one option text leaves that option unlinked; an
    // ordered format puts the options where it says.
    installVoicemailTestBundle(root(), "Other.app", "com.orvane.callwright");
    // Argument 2, the negative option, comes first here and is empty, which leaves two spaces
    // after "Rate:". The positive "good" lands at index 9, and the literal "good" at the end must
    // stay unlinked.
    writeStringsTable(root() + "/Applications/Other.app/en.lang/VoicemailUI.strings",
                      {{"VOICEMAILUI_MESSAGE_TRANSCRIPT_VIEW_FEEDBACK_WITH_OPTIONS_%_OR_%", "Rate: %2$@ / %1$@ / good"},
                       {"VOICEMAILUI_MESSAGE_TRANSCRIPT_VIEW_FEEDBACK_OPTION_POSITIVE", "good"},
                       {"VOICEMAILUI_MESSAGE_TRANSCRIPT_VIEW_FEEDBACK_OPTION_NEGATIVE", ""}});
    // The model was made under the earlier bundle. It picks up the new sentence because strings
    // are looked up when the feedback text is asked for.
    KQBundle::setMainBundle(KQBundle::bundleWithPath(root() + "/Applications/Other.app"));
    auto reordered = model->localizedAttributedFeedbackText();
    EXPECT_EQ(reordered->string(), "Rate:  / good / good");
    EXPECT_EQ(linksOf(*reordered), (Links{{"good", "call-wright-voicemail-transcription://positive"}}));
    EXPECT_EQ(reordered->rangeOfString("good")->location, 9u) << "the first occurrence";
}

TEST_F(TranscriptViewModelTest, TintDelegateGivesTheHigherContrastGreyOrThePlainOne)
{
    auto model = modelWith(0.9f, 0);
    // Each call builds the title again, so the colour reflects the delegate at that moment.
    auto grey = [&] { return model->localizedAttributedTitle()->attributesAtIndex(0).foregroundColor; };
    EXPECT_TRUE(UXColorEqual(grey(), UXColor::systemGrayColor()));
    auto delegate = std::make_shared<HigherContrast>();
    model->setTintColorDelegate(delegate);
    EXPECT_TRUE(UXColorEqual(grey(), UXColor::systemGrayColor())) << "a delegate that gives none";
    delegate->answer = UXColor::blackColor();
    EXPECT_TRUE(UXColorEqual(grey(), UXColor::blackColor()));
    // This drops the last strong reference. The model does not keep its delegate alive, and once
    // it is gone the plain grey comes back without anyone clearing the property.
    delegate.reset();
    EXPECT_EQ(model->tintColorDelegate(), nullptr) << "held weakly";
    EXPECT_TRUE(UXColorEqual(grey(), UXColor::systemGrayColor()));
}

}  // namespace
