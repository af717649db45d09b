/*
 * Checks the voicemail formatting functions: times, thresholds and verdicts, the mark-as-read
 * rule, transcript styles, quotes, feedback locales and font descriptors. Several tests run a
 * table of cases through one function, on messages from messageWith or on transcripts given as
 * text plus segments of location, length, confidence and rating. Thresholds follow the stored
 * preferences at each call, whereas the quotes are made once per process, so their right-to-left
 * form is tested in a child process.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "phone/shared/PHPreferences.h"
#include "phone/voicemail-views/PHVoicemailFormatting.h"
#include "phone/voicemail-views/tests/VoicemailViewsTestBundle.h"
#include "platform/intl/KQIntlTesting.h"
#include "platform/intl/KQLocale.h"
#include "platform/ui/UXLayoutDirection.h"

namespace {

// U+2060, the word joiner, has no width and forbids a line break, so the bullets of one blanked
// word stay together.
constexpr char kJoiner[] = "\u2060";

class VoicemailFormattingTest : public VoicemailViewsTest {};

// The transcript gets no segments, so a case varies just the overall confidence and rating, plus
// the record's flags and duration.
VMVoicemailRef messageWith(float confidence, int rating, uint32_t flags = 0, double duration = 30)
{
    VMStoreRecord record;
    record.identifier = 1;
    record.flags = flags;
    record.duration = duration;
    return VMVoicemail::voicemailWithRecordTranscript(record, VMTranscript::initWithString("hello", confidence, rating));
}

UXColorRef colourAt(const UXAttributedString& text, size_t index) { return text.attributesAtIndex(index).foregroundColor; }

TEST_F(VoicemailFormattingTest, TimesAndDatesOfTheList)
{
    // Minutes do not roll over into hours, so 3700 seconds read as 61 minutes and 40 seconds. The
    // value is rounded, not cut, which takes 59.6 to a full minute, and negative zero must not
    // show a minus sign.
    struct Case {
        double seconds;
        const char* text;
    } cases[] = {{-65, "-01:05"}, {0, "00:00"}, {-0.0, "00:00"}, {65, "01:05"}, {3700, "61:40"}, {59.6, "01:00"}};
    for (const Case& c : cases) EXPECT_EQ(PHVoicemailFormatTime(c.seconds), c.text) << c.seconds;
    EXPECT_EQ(PHVoicemailDurationFormatter(), PHVoicemailDurationFormatter());
    EXPECT_EQ(PHVoicemailDurationFormatter()->allowedUnits(), 192u);
    EXPECT_EQ(PHVoicemailDurationFormatter()->zeroFormattingBehavior(), 0x10000u);

    auto cell = PHVoicemailCellDateFormatter();
    EXPECT_EQ(cell, PHVoicemailCellDateFormatter());
    EXPECT_EQ(cell->dateStyle(), KQDateFormatterStyle::Long);
    EXPECT_EQ(cell->timeStyle(), KQDateFormatterStyle::Short);
}

TEST_F(VoicemailFormattingTest, ThresholdsComeFromTheRunningProgramsOwnDomainOnEveryCall)
{
    EXPECT_FLOAT_EQ(PHVoicemailConfidenceThresholdForTranscript(), 0.45096f);
    EXPECT_FLOAT_EQ(PHVoicemailLowQualityConfidenceThresholdForTranscript(), 0.6878f);
    EXPECT_FLOAT_EQ(PHVoicemailConfidenceThresholdForSegment(), 0.3f);

    // One message is judged twice: 0.7 passes the default of 0.45096 and fails once 0.8 is stored,
    // though the message itself has not changed.
    auto message = messageWith(0.7f, 0);
    EXPECT_TRUE(VMVoicemailRingset::hasAcceptableConfidenceForDisplay(*message));
    PHPreferencesSetValueInDomain(PHVoicemailTranscriptConfidenceThresholdKey, KQValue("0.8"), std::nullopt);
    EXPECT_FLOAT_EQ(PHVoicemailConfidenceThresholdForTranscript(), 0.8f) << "a stored text reads as a number";
    EXPECT_FALSE(VMVoicemailRingset::hasAcceptableConfidenceForDisplay(*message)) << "read anew, not cached";
    PHPreferencesSetValueInDomain(PHVoicemailSegmentConfidenceThresholdKey, KQValue(0.5), std::nullopt);
    EXPECT_FLOAT_EQ(PHVoicemailConfidenceThresholdForSegment(), 0.5f);

    // The extension reads its own domain, not the app's.
    installVoicemailTestBundle(root(), "VoxNoticeExtension.bundle", "com.orvane.callwright.VoxNoticeExtension");
    // The 0.8 stored above stays behind in the app's domain, so the default shows again.
    EXPECT_FLOAT_EQ(PHVoicemailConfidenceThresholdForTranscript(), 0.45096f);
    PHPreferencesSetValueInDomain(PHVoicemailTranscriptLowQualityConfidenceThresholdKey, KQValue(0.9), std::nullopt);
    EXPECT_FLOAT_EQ(PHVoicemailLowQualityConfidenceThresholdForTranscript(), 0.9f);
    EXPECT_FLOAT_EQ(PHPreferencesGetValueInDomain(PHVoicemailTranscriptConfidenceThresholdKey, "com.orvane.callwright")
                        .doubleValue(),
                    0.8f);
}

TEST_F(VoicemailFormattingTest, ConfidenceVerdicts)
{
    const float nan = std::nanf("");
    // A rating other than 0 decides alone: 3 and 4 pass even at 0.0 and 0.1, 2 passes as reduced,
    // 1 and -1 are refused even at 0.99. With rating 0 the confidence decides and both bounds are
    // inclusive: 0.45096 is already acceptable and 0.6878 still reduced. Not-a-number compares
    // false with both thresholds, so it is neither.
    struct Case {
        int rating;
        float confidence;
        bool acceptable, reduced;
    } cases[] = {
        {3, 0.0f, true, false},    {2, 0.99f, true, true},  {1, 0.99f, false, false}, {4, 0.1f, true, false},
        {-1, 0.99f, false, false}, {0, 0.9f, true, false},  {0, 0.6878f, true, true}, {0, 0.5f, true, true},
        {0, 0.45096f, true, true}, {0, 0.45f, false, false}, {0, nan, false, false},
    };
    for (const Case& c : cases) {
        auto message = messageWith(c.confidence, c.rating);
        EXPECT_EQ(VMVoicemailRingset::hasAcceptableConfidenceForDisplay(*message), c.acceptable)
            << c.rating << " " << c.confidence;
        EXPECT_EQ(VMVoicemailRingset::hasReducedConfidence(*message), c.reduced) << c.rating << " " << c.confidence;
    }
}

TEST_F(VoicemailFormattingTest, MarkingAsReadAfterFiveSecondsOrAThird)
{
    // The played time must exceed the smaller of five seconds and a third of the duration. For 9
    // seconds the limit is 3, so 3.1 marks and 3 does not; for 60 a third would be 20, so 5 is the
    // limit. A zero-length message at 0 has not passed its limit of 0.
    struct Case {
        bool read;
        double duration;
        float played;
        bool marks;
    } cases[] = {
        {true, 9, 100, false}, {false, 9, 3, false}, {false, 9, 3.1f, true},
        {false, 60, 5, false}, {false, 60, 5.1f, true}, {false, 0, 0, false},
    };
    for (const Case& c : cases) {
        auto message = messageWith(0.9f, 0, c.read ? kVMFlagRead : 0, c.duration);
        EXPECT_EQ(VMVoicemailVoicemailUI::shouldMarkAsReadForPlaybackCurrentTime(*message, c.played), c.marks)
            << c.duration << " " << c.played;
    }
}

TEST_F(VoicemailFormattingTest, BlankedStyleKeepsEachWordsPlaceAndFindsLaterSegmentsShifted)
{
    // "one two three four": the second and fourth words are uncertain.
    auto transcript = VMTranscript::initWithString("one tw three four", 0.9f, 0,
                                                   {{0, 3, 0.9f, 0}, {4, 2, 0.9f, 1}, {7, 5, 0.9f, 0}, {13, 4, 0.1f, 0}});
    // "tw" is uncertain by its rating of 1 despite a confidence of 0.9, "four" by its confidence
    // of 0.1. Each letter becomes a bullet with joiners between, so the two units of "tw" grow to
    // three and "four", at 13 in the source, must be replaced at 14 in the result.
    auto text = PHVoicemailFormatTranscript(transcript.get(), PHVoicemailTranscriptStyleBlanked);
    EXPECT_EQ(text->string(), std::string("one •") + kJoiner + "• three •" + kJoiner + "•" + kJoiner + "•" + kJoiner + "•");
    EXPECT_TRUE(UXColorEqual(colourAt(*text, 0), PHVoicemailTranscriptGrayColor()));
    EXPECT_TRUE(UXColorEqual(colourAt(*text, 4), UXColor::colorWithWhiteAlpha(0.92, 1)));
    EXPECT_TRUE(UXColorEqual(colourAt(*text, 6), UXColor::colorWithWhiteAlpha(0.92, 1)));
    EXPECT_TRUE(UXColorEqual(colourAt(*text, 7), PHVoicemailTranscriptGrayColor())) << "the space after stays grey";
}

TEST_F(VoicemailFormattingTest, OtherStylesCollapseARunIntoOneReplacementWord)
{
    // Three uncertain words between spaces, then a sure one.
    auto transcript = VMTranscript::initWithString("call aa bb cc me", 0.9f, 0,
                                                   {{0, 4, 0.9f, 0}, {5, 2, 0.1f, 0}, {8, 2, 0.2f, 1},
                                                    {11, 2, 0.0f, 1}, {14, 2, 0.9f, 3}});
    // The first uncertain word leaves the ellipsis at index 5; "bb" and "cc" vanish, each with one
    // of the spaces around it, so a single space remains before "me".
    auto text = PHVoicemailFormatTranscript(transcript.get(), 0);
    EXPECT_EQ(text->string(), "call … me");
    EXPECT_TRUE(UXColorEqual(colourAt(*text, 5), PHVoicemailTranscriptGrayColor()));

    // Rating 2 or more is never uncertain; confidence exactly at the threshold
    // and not-a-number are not below it.
    auto sure = VMTranscript::initWithString("a b c d", 0.9f, 0,
                                             {{0, 1, 0.0f, 2}, {2, 1, 0.0f, 3}, {4, 1, 0.3f, 0}, {6, 1, std::nanf(""), 0}});
    EXPECT_EQ(PHVoicemailFormatTranscript(sure.get(), 0)->string(), "a b c d");
    // No space on both sides: only the word goes.
    auto edge = VMTranscript::initWithString("x,yy zz", 0.9f, 0, {{0, 1, 0.1f, 0}, {2, 2, 0.1f, 0}, {5, 2, 0.1f, 0}});
    // "x" leaves the ellipsis. "yy" has a comma before it and "zz" ends the text, so neither takes
    // a space along, and the comma and the space survive.
    EXPECT_EQ(PHVoicemailFormatTranscript(edge.get(), 0)->string(), "…, ");
    // A null transcript still gives a text object, an empty one.
    EXPECT_EQ(PHVoicemailFormatTranscript(nullptr, 0)->string(), "");
}

TEST_F(VoicemailFormattingTest, RangesCountUTF16UnitsAndBadRangesAreSkipped)
{
    // The emoji counts two units, so "word" starts at 3.
    auto wide = VMTranscript::initWithString("\U0001F600 word ok", 0.9f, 0, {{3, 4, 0.1f, 0}});
    EXPECT_EQ(PHVoicemailFormatTranscript(wide.get(), 0)->string(), "\U0001F600 … ok");

    // A rejected segment must not stop the others: in the last three cases one range is skipped
    // and the valid one is still blanked. The huge location plus its length of 2 wraps round to 0
    // in 64 bits, so a bounds check on the plain sum would let it through.
    struct Case {
        const char* name;
        std::vector<VMTranscriptSegment> segments;
        std::string blanked;
    } cases[] = {
        {"beyond the text", {{10, 4, 0.1f, 0}}, "ab cd"},
        {"longer than the text", {{3, 9, 0.1f, 0}}, "ab cd"},
        {"overlaps the previous", {{0, 2, 0.1f, 0}, {1, 2, 0.1f, 0}}, std::string("•") + kJoiner + "• cd"},
        {"runs backwards", {{3, 2, 0.1f, 0}, {0, 2, 0.1f, 0}}, std::string("ab •") + kJoiner + "•"},
        {"huge location", {{UINT64_MAX - 1, 2, 0.1f, 0}, {3, 2, 0.1f, 0}}, std::string("ab •") + kJoiner + "•"},
    };
    for (const Case& c : cases) {
        auto transcript = VMTranscript::initWithString("ab cd", 0.9f, 0, c.segments);
        EXPECT_EQ(PHVoicemailFormatTranscript(transcript.get(), 1)->string(), c.blanked) << c.name;
    }
    // A range that cuts the emoji in two is skipped too.
    auto cut = VMTranscript::initWithString("\U0001F600x", 0.9f, 0, {{1, 2, 0.1f, 0}});
    // Unit 1 is the second half of the emoji's surrogate pair; replacing from there would leave a
    // lone half behind.
    EXPECT_EQ(PHVoicemailFormatTranscript(cut.get(), 1)->string(), "\U0001F600x");
}

TEST_F(VoicemailFormattingTest, QuotesAreMadeOnceInTheTranscriptGrey)
{
    auto prefix = PHVoicemailTranscriptAttributedPrefix();
    EXPECT_EQ(prefix->string(), "\u201C");
    EXPECT_EQ(PHVoicemailTranscriptAttributedSuffix()->string(), "\u201D");
    EXPECT_EQ(PHVoicemailTranscriptAttributedPrefix(), prefix) << "made once";
    EXPECT_TRUE(UXColorEqual(prefix->attributesAtIndex(0).foregroundColor, PHVoicemailTranscriptGrayColor()));
    EXPECT_EQ(prefix->attributesAtIndex(0).font->fontDescriptor().symbolicTraits & UXFontDescriptorTraitTightLeading,
              UXFontDescriptorTraitTightLeading);
}

TEST_F(VoicemailFormattingTest, QuotesSwapUnderARightToLeftInterfaceAtFirstUse)
{
    // A fresh process whose interface reads right to left at first use;
    // turning back afterwards changes nothing.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Quotes already made in this process could not swap any more. The threadsafe style runs the
    // test binary again for the child, which therefore starts without them. Both results are
    // folded into the exit status, and the child's change of direction does not reach the parent.
    EXPECT_EXIT(
        {
            UXSetApplicationLayoutDirection(UXUserInterfaceLayoutDirection::RightToLeft);
            bool swapped = PHVoicemailTranscriptAttributedPrefix()->string() == "\u201D" &&
                           PHVoicemailTranscriptAttributedSuffix()->string() == "\u201C";
            UXSetApplicationLayoutDirection(UXUserInterfaceLayoutDirection::LeftToRight);
            bool kept = PHVoicemailTranscriptAttributedPrefix()->string() == "\u201D";
            std::exit(swapped && kept ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(VoicemailFormattingTest, FeedbackLocaleAndFontDescriptors)
{
    // The whole identifier has to match: en_US_POSIX begins with an accepted one and is still
    // refused, and en or fr_CA shows that language or region by itself is not enough.
    for (auto [identifier, available] : std::vector<std::pair<const char*, bool>>{
             {"en_US", true}, {"en_CA", true}, {"en_GB", false}, {"en", false}, {"en_US_POSIX", false}, {"fr_CA", false}}) {
        KQIntlTesting::setCurrentLocaleIdentifier(identifier);
        EXPECT_EQ(PHVoicemailFeedbackReportingAvailable(), available) << identifier;
    }
    const UXFontDescriptor& headline = UXFontDescriptorVoicemailUI::voicemailHeadlineShortFontDescriptor();
    // Addresses are compared, so the accessor must return one lasting object.
    EXPECT_EQ(&headline, &UXFontDescriptorVoicemailUI::voicemailHeadlineShortFontDescriptor());
    EXPECT_EQ(headline.textStyle, UXFontTextStyleHeadline);
    EXPECT_EQ(headline.symbolicTraits & 0x8000u, 0x8000u);
    EXPECT_EQ(headline.options, 0u);
    EXPECT_EQ(UXFontDescriptorVoicemailUI::voicemailCaptionRegularFontDescriptor().textStyle, UXFontTextStyleCaption2);
}

}  // namespace
