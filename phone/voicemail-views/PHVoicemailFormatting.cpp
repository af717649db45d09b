/*
 * Turns voicemail data into what the message views show, and judges how far a transcript can be
 * relied on. Localized strings and preference values come in through small helpers, and the
 * transcript formatter uses both while it walks the segments once, in order, editing a single
 * mutable string. The verdicts on a message go by its rating when that is non-zero and compare the
 * confidence with a threshold only when it is zero. Formatters, quotation marks and font
 * descriptors are built on first use and then shared, so a caller that reconfigured one would
 * change it for the others.
 */
#include "phone/voicemail-views/PHVoicemailFormatting.h"

#include <cmath>
#include <mutex>

#include "phone/shared/PHPreferences.h"
#include "phone/shared/UXFont+CallwrightAdditions.h"
#include "platform/core/KQFormat.h"
#include "platform/core/KQString.h"
#include "platform/fs/KQBundle.h"
#include "platform/ui/UXLayoutDirection.h"

namespace {

// U+2060 forbids a line break at its place, so a blanked word wraps as one unit, as the word it
// stands for would.
constexpr char kWordJoiner[] = "\u2060";

std::string generalString(const std::string& key)
{
    auto bundle = KQBundle::mainBundle();
    return bundle ? bundle->localizedStringForKey(key, {}, "General") : std::string();
}

// Accepts a number or a string from the preferences; a missing value or one of another type gives
// the fallback.
float threshold(const char* key, float fallback)
{
    KQValue value = PHPreferencesGetValue(key);
    if (value.isNumber() || value.isString()) return static_cast<float>(value.doubleValue());
    return fallback;
}

struct Quotes {
    UXAttributedStringRef prefix, suffix;
};

const Quotes& quotes()
{
    // The static keeps the strings, font and direction found at the first call, so a later change
    // to any of them does not reach marks already made.
    static const Quotes made = [] {
        bool rightToLeft = UXApplicationLayoutDirection() == UXUserInterfaceLayoutDirection::RightToLeft;
        UXTextAttributes attributes;
        attributes.foregroundColor = PHVoicemailTranscriptGrayColor();
        attributes.font = UXFontCallwrightAdditions::phPreferredTightLeadingFontForTextStyle(UXFontTextStyleBody);
        std::string open = generalString("VOICEMAIL_TRANSCRIPTION_QUOTE_PREFIX");
        std::string close = generalString("VOICEMAIL_TRANSCRIPTION_QUOTE_SUFFIX");
        if (rightToLeft) std::swap(open, close);
        return Quotes{UXAttributedString::initWithString(open, attributes),
                      UXAttributedString::initWithString(close, attributes)};
    }();
    return made;
}

// The replacement character's code points, each as UTF-8 with its UTF-16 length.
std::vector<std::pair<std::string, size_t>> codePoints(const std::string& text)
{
    auto source = UXAttributedString::initWithString(text);
    std::vector<std::pair<std::string, size_t>> out;
    for (size_t unit = 0; unit < source->length();) {
        // If the next unit is not a character boundary, the character is a surrogate pair and
        // takes two units; cutting it in half would leave invalid text.
        size_t width = source->isCharacterBoundary(unit + 1) ? 1 : 2;
        out.emplace_back(source->substringWithRange({unit, width}), width);
        unit += width;
    }
    return out;
}

// The character repeated to `units` UTF-16 units, a word joiner after each copy but the last.
std::string blankedWord(const std::vector<std::pair<std::string, size_t>>& character, size_t units)
{
    std::string out;
    size_t made = 0;
    // Joiners are not counted in made: three units of a one-unit character give three copies and
    // two joiners, five units in all. A two-unit character can overshoot, reaching four for a
    // request of three. The empty test also keeps the modulo below from dividing by zero.
    for (size_t i = 0; !character.empty() && made < units; ++i) {
        if (made > 0) out += kWordJoiner;
        const auto& piece = character[i % character.size()];
        out += piece.first;
        made += piece.second;
    }
    return out;
}

// Matches only the plain space; a tab, line break or no-break space does not count.
bool isSpaceAt(const UXAttributedString& text, size_t unit) { return text.substringWithRange({unit, 1}) == " "; }

}  // namespace

std::shared_ptr<KQStyleDateFormatter> PHVoicemailCellDateFormatter()
{
    // Filled without a lock, unlike the duration formatter below, which is why calls must stay on
    // one thread.
    static std::shared_ptr<KQStyleDateFormatter> formatter;
    if (!formatter) {
        formatter = KQStyleDateFormatter::init();
        formatter->setTimeStyle(KQDateFormatterStyle::Short);
        formatter->setDateStyle(KQDateFormatterStyle::Long);
    }
    return formatter;
}

std::shared_ptr<KQDateComponentsFormatter> PHVoicemailDurationFormatter()
{
    static std::once_flag once;
    static std::shared_ptr<KQDateComponentsFormatter> formatter;
    std::call_once(once, [] {
        formatter = KQDateComponentsFormatter::init();
        formatter->setAllowedUnits(KQCalendarUnitMinute | KQCalendarUnitSecond);
        formatter->setZeroFormattingBehavior(KQDateComponentsFormatterZeroFormattingBehaviorPad);
        formatter->setUnitsStyle(KQDateComponentsFormatterUnitsStyle::Positional);
    });
    return formatter;
}

std::string PHVoicemailFormatTime(double interval)
{
    // The formatter is given only the absolute value, so the sign is put on by hand: -65 is
    // formatted as 65 with a minus in front. If the formatter yields nothing, only the sign is
    // left.
    std::string sign = interval < 0 ? "-" : "";
    return KQFormat("%s%s", sign.c_str(),
                    PHVoicemailDurationFormatter()->stringFromTimeInterval(std::fabs(interval)).value_or("").c_str());
}

float PHVoicemailConfidenceThresholdForTranscript()
{
    return threshold(PHVoicemailTranscriptConfidenceThresholdKey, PHVoicemailDefaultTranscriptConfidenceThreshold);
}

float PHVoicemailLowQualityConfidenceThresholdForTranscript()
{
    return threshold(PHVoicemailTranscriptLowQualityConfidenceThresholdKey,
                     PHVoicemailDefaultLowQualityConfidenceThreshold);
}

float PHVoicemailConfidenceThresholdForSegment()
{
    return threshold(PHVoicemailSegmentConfidenceThresholdKey, PHVoicemailDefaultSegmentConfidenceThreshold);
}

UXColorRef PHVoicemailTranscriptGrayColor() { return UXColor::colorWithRedGreenBlueAlpha(146 / 255.0, 146 / 255.0, 146 / 255.0, 1); }

UXAttributedStringRef PHVoicemailTranscriptAttributedPrefix() { return quotes().prefix; }
UXAttributedStringRef PHVoicemailTranscriptAttributedSuffix() { return quotes().suffix; }

// Edits the text from front to back. Segment positions refer to the untouched transcript, so shift
// holds how many units the edits so far have taken out, negative when the text has grown, and is
// subtracted from each location. A null transcript gives an empty string.
std::shared_ptr<UXMutableAttributedString> PHVoicemailFormatTranscript(const VMTranscript* transcript, int64_t style)
{
    UXTextAttributes grey;
    grey.foregroundColor = PHVoicemailTranscriptGrayColor();
    auto text = UXMutableAttributedString::initWithString(transcript ? transcript->transcriptionString() : "", grey);
    if (!transcript) return text;
    std::string word = generalString("VOICEMAIL_TRANSCRIPTION_LOW_CONFIDENCE_WORD_REPLACEMENT");
    auto character = codePoints(generalString("VOICEMAIL_TRANSCRIPTION_LOW_CONFIDENCE_WORD_REPLACEMENT_CHARACTER"));
    bool blanked = style == PHVoicemailTranscriptStyleBlanked;
    UXTextAttributes uncertainColour;
    uncertainColour.foregroundColor = blanked ? UXColor::colorWithWhiteAlpha(0.92, 1) : PHVoicemailTranscriptGrayColor();
    // Read once before the loop, so that all segments of one transcript are judged by the same
    // value.
    const float segmentThreshold = PHVoicemailConfidenceThresholdForSegment();

    int64_t shift = 0;
    bool previousUncertain = false;
    uint64_t previousEnd = 0;  // end of the last edited segment, in the transcript's own units
    for (const VMTranscriptSegment& segment : transcript->segments()) {
        // Rating 1 is uncertain whatever the confidence, and ratings other than 0 and 1 are
        // certain. Only rating 0 looks at the confidence, and a value equal to the threshold
        // passes as certain.
        bool uncertain = segment.confidenceRating == 1 ||
                         (segment.confidenceRating == 0 && segment.confidence < segmentThreshold);
        if (!uncertain) {
            previousUncertain = false;
            continue;
        }
        // Ranges come from the transcription: one that does not fit what is left is skipped.
        const uint64_t location = segment.location, length = segment.length;
        // The 32-bit bounds keep the signed conversion and the sums below from overflowing. The
        // comparison with previousEnd uses original positions, so it holds however much the text
        // has moved.
        if (location > UINT32_MAX || length > UINT32_MAX || location < previousEnd) continue;
        int64_t place = static_cast<int64_t>(location) - shift;
        if (place < 0 || static_cast<uint64_t>(place) + length > text->length()) continue;
        size_t at = static_cast<size_t>(place), count = static_cast<size_t>(length);
        if (!text->isCharacterBoundary(at) || !text->isCharacterBoundary(at + count)) continue;
        previousEnd = location + length;

        // Outside the blanked style, the first word of an uncertain run becomes the replacement
        // and the later ones are deleted. Take "a bb cc d" with bb and cc uncertain and a
        // replacement "___": bb at 2 is replaced and shift becomes -1, so cc, originally at 5, is
        // found at 6. It goes together with the space before it, leaving "a ___ d" and a shift of
        // 2.
        if (blanked || !previousUncertain) {
            std::string replacement = blanked ? blankedWord(character, count) : word;
            text->replaceCharactersInRangeWithString({at, count}, replacement);
            // Must be counted in UTF-16 units like the ranges, not in bytes: a word joiner is
            // three bytes in UTF-8 but one unit.
            size_t replaced = KQString::utf16Length(replacement);
            text->addAttributesRange(uncertainColour, {at, replaced});
            shift += static_cast<int64_t>(count) - static_cast<int64_t>(replaced);
            previousUncertain = true;
        } else {
            UXRange removed{at, count};
            // With a space on both sides, the one before goes too, or two would be left side by
            // side. The position tests come first, so that at - 1 cannot wrap below zero and the
            // second look stays inside the text.
            if (at != 0 && at + count + 1 < text->length() && isSpaceAt(*text, at - 1) && isSpaceAt(*text, at + count))
                removed = {at - 1, count + 1};
            text->deleteCharactersInRange(removed);
            shift += static_cast<int64_t>(removed.length);
        }
    }
    return text;
}

namespace VMVoicemailRingset {

// A missing transcript counts as rating 0 with confidence 0, so it fails the default threshold,
// but would pass if the preference were set to 0 or lower.
bool hasAcceptableConfidenceForDisplay(const VMVoicemail& message)
{
    const VMTranscript* transcript = message.transcript().get();
    int rating = transcript ? transcript->confidenceRating() : 0;
    float confidence = transcript ? transcript->confidence() : 0;
    if (rating != 0) return rating > 1;
    return confidence >= PHVoicemailConfidenceThresholdForTranscript();
}

// Reduced means good enough to show but still doubtful. For an unrated transcript with the default
// thresholds, 0.5 is reduced, 0.7 is acceptable without being reduced, and 0.4 is neither. A
// rating of 2 gives the same verdict directly.
bool hasReducedConfidence(const VMVoicemail& message)
{
    const VMTranscript* transcript = message.transcript().get();
    int rating = transcript ? transcript->confidenceRating() : 0;
    float confidence = transcript ? transcript->confidence() : 0;
    if (rating != 0) return rating == 2;
    return confidence <= PHVoicemailLowQualityConfidenceThresholdForTranscript() &&
           hasAcceptableConfidenceForDisplay(message);
}

}  // namespace VMVoicemailRingset

namespace VMVoicemailVoicemailUI {

bool shouldMarkAsReadForPlaybackCurrentTime(const VMVoicemail& message, float currentTime)
{
    if (message.isRead()) return false;
    // For a 9-second message the limit is a third: 3 seconds is not enough, 3.5 is. From 15
    // seconds upwards the fixed 5 seconds is reached first.
    return currentTime > 5 || message.duration() / 3 < currentTime;
}

}  // namespace VMVoicemailVoicemailUI

namespace UXFontDescriptorVoicemailUI {

const UXFontDescriptor& voicemailHeadlineShortFontDescriptor()
{
    // Resolved once, so the text style stays as it was at the first call; the static also keeps
    // the returned reference valid.
    static const UXFontDescriptor descriptor = UXFontDescriptor::preferredFontDescriptorWithTextStyleAddingSymbolicTraitsOptions(
        UXFontTextStyleHeadline, UXFontDescriptorTraitTightLeading, 0);
    return descriptor;
}

const UXFontDescriptor& voicemailCaptionRegularFontDescriptor()
{
    static const UXFontDescriptor descriptor = UXFontDescriptor::preferredFontDescriptorWithTextStyleAddingSymbolicTraitsOptions(
        UXFontTextStyleCaption2, UXFontDescriptorTraitTightLeading, 0);
    return descriptor;
}

}  // namespace UXFontDescriptorVoicemailUI
