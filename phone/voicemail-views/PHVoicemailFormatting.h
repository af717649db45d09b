#pragma once

// What every voicemail message view shares: the list's date and duration
// formatters, the transcript confidence thresholds (each overridable by a
// preference of the running program's own domain, read anew on each call),
// the quotation marks around a transcript, a transcript with its uncertain
// words blanked or dropped, the feedback locale test, the confidence verdicts
// on a message, the mark-as-read rule and two font descriptors.

#include <memory>
#include <string>

#include "platform/intl/KQDateComponentsFormatter.h"
#include "platform/kits/voicemail/VMVoicemail.h"
#include "platform/ui/UXAttributedString.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXFont.h"

inline constexpr const char PHVoicemailTranscriptConfidenceThresholdKey[] = "VoicemailTranscriptionConfidenceThreshold";
inline constexpr const char PHVoicemailTranscriptLowQualityConfidenceThresholdKey[] =
    "VoicemailTranscriptionLowQualityConfidenceThreshold";
inline constexpr const char PHVoicemailSegmentConfidenceThresholdKey[] = "VoicemailTranscriptionSegmentConfidenceThreshold";
inline constexpr float PHVoicemailDefaultTranscriptConfidenceThreshold = 0.45096f;
inline constexpr float PHVoicemailDefaultLowQualityConfidenceThreshold = 0.6878f;
inline constexpr float PHVoicemailDefaultSegmentConfidenceThreshold = 0.3f;

// Style 1 blanks each uncertain word into placeholder characters; any other
// style collapses each run of uncertain words into one replacement word.
inline constexpr int64_t PHVoicemailTranscriptStyleBlanked = 1;

// Short time, long date; made on the first call (main thread) and kept.
std::shared_ptr<KQStyleDateFormatter> PHVoicemailCellDateFormatter();
// Minutes and seconds, positional, zero-padded; made once, thread-safely.
std::shared_ptr<KQDateComponentsFormatter> PHVoicemailDurationFormatter();
// "-" before the formatted absolute value of a negative interval.
std::string PHVoicemailFormatTime(double interval);

float PHVoicemailConfidenceThresholdForTranscript();
float PHVoicemailLowQualityConfidenceThresholdForTranscript();
float PHVoicemailConfidenceThresholdForSegment();

// The transcript grey (146 of 255 in each channel, opaque).
UXColorRef PHVoicemailTranscriptGrayColor();
// The quotation marks, made once per process; the reading direction is
// read at the first call and swaps the two in a right-to-left interface.
UXAttributedStringRef PHVoicemailTranscriptAttributedPrefix();
UXAttributedStringRef PHVoicemailTranscriptAttributedSuffix();

// The transcript text in the grey, its uncertain words replaced. Segment
// ranges count UTF-16 units; a range that (after the earlier edits) lies
// outside the text, cuts a character, overlaps the previous uncertain
// segment or runs backwards is skipped.
std::shared_ptr<UXMutableAttributedString> PHVoicemailFormatTranscript(const VMTranscript* transcript, int64_t style);

// Whether transcript feedback may be asked for: the current locale is
// exactly "en_US" or "en_CA". Defined by each program's shell.
bool PHVoicemailFeedbackReportingAvailable();

namespace VMVoicemailRingset {
bool hasAcceptableConfidenceForDisplay(const VMVoicemail& message);
bool hasReducedConfidence(const VMVoicemail& message);
}  // namespace VMVoicemailRingset

namespace VMVoicemailVoicemailUI {
// Unread, and more than 5 seconds played or more than a third of the message.
bool shouldMarkAsReadForPlaybackCurrentTime(const VMVoicemail& message, float currentTime);
}  // namespace VMVoicemailVoicemailUI

namespace UXFontDescriptorVoicemailUI {
// The headline and second caption styles with tight leading; made once.
const UXFontDescriptor& voicemailHeadlineShortFontDescriptor();
const UXFontDescriptor& voicemailCaptionRegularFontDescriptor();
}  // namespace UXFontDescriptorVoicemailUI
