/*
 * Turns a voicemail message's transcription flags, confidence figures and text into styled strings
 * for display. The state is copied once from the message, and later reads derive a confidence
 * level from it that picks the title, body and feedback wording. Only the body also looks at the
 * transcribing, attempted and available flags, so a title or feedback line can stand beside a
 * status line. Text colours pass through a weakly held tint delegate at build time, so strings
 * built before it is set keep the unadjusted grey.
 */
#include "phone/voicemail-views/VMMessageTranscriptViewModel.h"

#include <cmath>

#include "phone/voicemail-views/PHVoicemailFormatting.h"
#include "phone/voicemail-views/VMVoicemailFontsAndImages.h"
#include "platform/core/KQFormat.h"
#include "platform/fs/KQBundle.h"
#include "platform/kits/telephonyinterface/KJView.h"

namespace {

// Looks the key up in the "VoicemailUI" table; without a main bundle the text is empty rather than
// an error.
std::string uiString(const char* key)
{
    auto bundle = KQBundle::mainBundle();
    return bundle ? bundle->localizedStringForKey(key, {}, "VoicemailUI") : std::string();
}

// Dereferences the parse result untested, so pass only literals known to parse as URLs.
KQURL fixedURL(const char* text) { return *KQURL::URLWithString(text); }

// The sentence format holds two "%@" places (or "%1$@" and "%2$@" in another
// order): positive option first, negative second.
std::string formatWithOptions(const std::string& format, const std::string& positive, const std::string& negative)
{
    // One pass over the format alone: percent signs inside an option's own text are copied as they
    // are. With options "Good" and "Bad", "%@ or %@" gives "Good or Bad", while "%2$@ / %1$@"
    // gives "Bad / Good".
    std::string out;
    int argument = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        // compare clamps its length at the end of the string, so a short tail such as a lone "%"
        // simply fails to match.
        if (format.compare(i, 4, "%1$@") == 0 || format.compare(i, 4, "%2$@") == 0) {
            out += format[i + 1] == '1' ? positive : negative;
            // Skips three characters here and one in the loop header, four in all for the
            // placeholder.
            i += 3;
        } else if (format.compare(i, 2, "%@") == 0 && argument < 2) {
            // Only plain places advance the counter; a third "%@" finds it at 2 and is copied
            // literally.
            out += argument++ == 0 ? positive : negative;
            ++i;
        } else if (format.compare(i, 2, "%%") == 0) {
            out += '%';
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

}  // namespace

std::shared_ptr<VMMessageTranscriptViewModel> VMMessageTranscriptViewModel::initWithMessage(const VMVoicemail& message)
{
    auto model = std::shared_ptr<VMMessageTranscriptViewModel>(new VMMessageTranscriptViewModel());
    model->donated_ = message.isTranscriptionRated();
    model->transcribing_ = message.isTranscribing();
    model->transcriptionAttempted_ = message.wasTranscriptionAttempted();
    model->transcriptionAvailable_ = message.isTranscriptionAvailable();
    // Without a transcript, confidence and rating stay 0 and the text stays null, which the body
    // builder turns into no text.
    if (const auto& transcript = message.transcript()) {
        model->confidence_ = transcript->confidence();
        model->rating_ = static_cast<uint64_t>(transcript->confidenceRating());
        model->transcriptText_ =
            PHVoicemailFormatTranscript(transcript.get(), PHVoicemailTranscriptStyleBlanked)->immutableCopy();
    }
    return model;
}

KQURL VMMessageTranscriptViewModel::neutralFeedbackURL()
{
    return fixedURL("call-wright-voicemail-transcription://report-feedback");
}
KQURL VMMessageTranscriptViewModel::negativeFeedbackURL() { return fixedURL("call-wright-voicemail-transcription://negative"); }
KQURL VMMessageTranscriptViewModel::positiveFeedbackURL() { return fixedURL("call-wright-voicemail-transcription://positive"); }

// A rating from 1 to 3 maps straight onto the enum and overrides the measured confidence: rating 2
// gives Low whatever confidence_ holds. Rating 0 or anything above 3 falls through to the
// thresholds.
VMMessageTranscriptConfidence VMMessageTranscriptViewModel::confidence() const
{
    if (rating_ >= 1 && rating_ <= 3) return static_cast<VMMessageTranscriptConfidence>(rating_);
    if (confidence_ > PHVoicemailLowQualityConfidenceThresholdForTranscript()) return VMMessageTranscriptConfidence::High;
    // NaN fails both threshold comparisons, so without this test it would drop to the last line
    // and count as Low.
    if (std::isnan(confidence_)) return VMMessageTranscriptConfidence::Undetermined;
    if (confidence_ <= PHVoicemailConfidenceThresholdForTranscript()) return VMMessageTranscriptConfidence::None;
    return VMMessageTranscriptConfidence::Low;
}

// Falls back to the given colour when the delegate is unset, already destroyed or has no variant,
// so a non-null colour never becomes null here.
UXColorRef VMMessageTranscriptViewModel::tintColorForColor(const UXColorRef& color) const
{
    auto delegate = tintColorDelegate_.lock();
    UXColorRef variant = delegate ? delegate->_accessibilityHigherContrastTintColorForColor(color) : nullptr;
    return variant ? variant : color;
}

UXAttributedStringRef VMMessageTranscriptViewModel::localizedAttributedTitleForConfidence(
    VMMessageTranscriptConfidence level) const
{
    const char* key = level == VMMessageTranscriptConfidence::High  ? "VOICEMAILUI_MESSAGE_TRANSCRIPT_VIEW_TITLE"
                      : level == VMMessageTranscriptConfidence::Low ? "VOICEMAILUI_MESSAGE_TRANSCRIPT_VIEW_TITLE_CONFIDENCE_LOW"
                                                                    : nullptr;
    // None and Undetermined have no title; callers must accept null.
    if (!key) return nullptr;
    UXTextAttributes attributes;
    attributes.font = KJFonts::shortBodyFont();
    attributes.foregroundColor = grey();
    return UXAttributedString::initWithString(uiString(key), attributes);
}

UXAttributedStringRef VMMessageTranscriptViewModel::localizedAttributedTextForMessage() const
{
    UXTextAttributes base;
    base.foregroundColor = grey();
    base.font = KJFonts::shortBodyFont();
    base.paragraphStyle = UXParagraphStyle{UXTextAlignment::Center};
    // Tested first, so a message being transcribed again after a failed attempt (attempted true,
    // available false) shows the transcribing line and not the error.
    if (transcribing_)
        return UXAttributedString::initWithString(uiString("VOICEMAILUI_MESSAGE_TRANSCRIPT_VIEW_MESSAGE_TRANSCRIBING"), base);
    if (transcriptionAttempted_ && !transcriptionAvailable_)
        return UXAttributedString::initWithString(uiString("VOICEMAILUI_MESSAGE_TRANSCRIPT_VIEW_MESSAGE_TRANSCRIBE_ERROR"),
                                                  base);
    return localizedAttributedTextForConfidence(confidence());
}

UXAttributedStringRef VMMessageTranscriptViewModel::localizedAttributedTextForConfidence(
    VMMessageTranscriptConfidence level) const
{
    UXTextAttributes attributes;
    attributes.foregroundColor = grey();
    attributes.font = KJFonts::shortBodyFont();
    switch (level) {
    case VMMessageTranscriptConfidence::High:
    case VMMessageTranscriptConfidence::Low: {
        if (!transcriptText_) return nullptr;
        // Works on a copy because the stored text is reused: quoting it in place would add another
        // prefix and suffix at each read.
        auto text = UXMutableAttributedString::mutableCopyOf(*transcriptText_);
        auto prefix = PHVoicemailTranscriptAttributedPrefix();
        text->insertAttributedStringAtIndex(*prefix, 0);
        text->appendAttributedString(*PHVoicemailTranscriptAttributedSuffix());
        UXParagraphStyle paragraph;
        paragraph.alignment = UXTextAlignment::Natural;
        paragraph.headIndent = prefix->size().width;
        attributes.paragraphStyle = paragraph;
        // Applied after the prefix and suffix are in place, so that the range covers them too.
        text->addAttributesRange(attributes, {0, text->length()});
        return text->immutableCopy();
    }
    case VMMessageTranscriptConfidence::None:
        attributes.paragraphStyle = UXParagraphStyle{UXTextAlignment::Center};
        return UXAttributedString::initWithString(uiString("VOICEMAILUI_MESSAGE_TRANSCRIPT_VIEW_MESSAGE_CONFIDENCE_NONE"),
                                                  attributes);
    case VMMessageTranscriptConfidence::Undetermined: break;
    }
    return nullptr;
}

// High and Low share a sentence with two separate links, None makes its whole line one neutral
// link, and Undetermined gives null.
UXAttributedStringRef VMMessageTranscriptViewModel::localizedAttributedFeedbackTextForConfidence(
    VMMessageTranscriptConfidence level) const
{
    UXTextAttributes attributes;
    attributes.font = UXFontVoicemailUI::voicemailFootnoteFont();
    attributes.foregroundColor = grey();
    auto linked = [](const std::string& url) {
        UXTextAttributes link;
        link.link = url;
        return link;
    };
    switch (level) {
    case VMMessageTranscriptConfidence::High:
    case VMMessageTranscriptConfidence::Low: {
        std::string negative = uiString("VOICEMAILUI_MESSAGE_TRANSCRIPT_VIEW_FEEDBACK_OPTION_NEGATIVE");
        std::string positive = uiString("VOICEMAILUI_MESSAGE_TRANSCRIPT_VIEW_FEEDBACK_OPTION_POSITIVE");
        std::string format = uiString("VOICEMAILUI_MESSAGE_TRANSCRIPT_VIEW_FEEDBACK_WITH_OPTIONS_%_OR_%");
        auto text = UXMutableAttributedString::initWithString(formatWithOptions(format, positive, negative), attributes);
        // The links are found by searching the finished sentence, since a translation may reorder
        // the options. An option that isn't found is left as plain text.
        if (auto range = text->rangeOfString(positive))
            text->addAttributesRange(linked(positiveFeedbackURL().absoluteString()), *range);
        if (auto range = text->rangeOfString(negative))
            text->addAttributesRange(linked(negativeFeedbackURL().absoluteString()), *range);
        return text->immutableCopy();
    }
    case VMMessageTranscriptConfidence::None: {
        auto text = UXMutableAttributedString::initWithString(
            uiString("VOICEMAILUI_MESSAGE_TRANSCRIPT_VIEW_FEEDBACK_CONFIDENCE_NONE"), attributes);
        text->addAttributesRange(linked(neutralFeedbackURL().absoluteString()), {0, text->length()});
        return text->immutableCopy();
    }
    case VMMessageTranscriptConfidence::Undetermined: break;
    }
    return nullptr;
}
