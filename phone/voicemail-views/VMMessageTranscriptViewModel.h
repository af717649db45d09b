#pragma once

// One voicemail message's transcription state as the three texts the
// transcript view shows: a title, the quoted transcript (or a status line in
// its place) and a feedback line whose links rate the transcript. A snapshot
// of the message taken at creation; every text and the confidence level are
// rebuilt at each read. The feedback links are never opened: the transcript
// view compares a tapped link with the three URLs below.

#include <cstdint>
#include <memory>

#include "platform/core/KQObject.h"
#include "platform/core/KQURL.h"
#include "platform/kits/voicemail/VMVoicemail.h"
#include "platform/ui/UXAttributedString.h"
#include "platform/ui/UXColor.h"

enum class VMMessageTranscriptConfidence : uint64_t { Undetermined = 0, None = 1, Low = 2, High = 3 };

// What the transcript view offers: its higher-contrast variant of a colour.
class VMTranscriptTintColorDelegate {
public:
    virtual ~VMTranscriptTintColorDelegate() = default;
    // None when it has no variant.
    virtual UXColorRef _accessibilityHigherContrastTintColorForColor(const UXColorRef& color) = 0;
};

class VMMessageTranscriptViewModel : public KQObject {
    KQ_CLASS(VMMessageTranscriptViewModel, KQObject)

public:
    static std::shared_ptr<VMMessageTranscriptViewModel> initWithMessage(const VMVoicemail& message);

    static KQURL neutralFeedbackURL();
    static KQURL negativeFeedbackURL();
    static KQURL positiveFeedbackURL();

    bool donated() const { return donated_; }
    bool isTranscribing() const { return transcribing_; }
    void setTranscribing(bool value) { transcribing_ = value; }
    bool transcriptionAttempted() const { return transcriptionAttempted_; }
    void setTranscriptionAttempted(bool value) { transcriptionAttempted_ = value; }
    bool isTranscriptionAvailable() const { return transcriptionAvailable_; }
    void setTranscriptionAvailable(bool value) { transcriptionAvailable_ = value; }
    float messageTranscriptConfidence() const { return confidence_; }
    uint64_t messageTranscriptConfidenceRating() const { return rating_; }
    const UXAttributedStringRef& messageTranscriptAttributedText() const { return transcriptText_; }
    std::shared_ptr<VMTranscriptTintColorDelegate> tintColorDelegate() const { return tintColorDelegate_.lock(); }
    void setTintColorDelegate(const std::shared_ptr<VMTranscriptTintColorDelegate>& delegate)
    {
        tintColorDelegate_ = delegate;
    }

    VMMessageTranscriptConfidence confidence() const;
    UXAttributedStringRef localizedAttributedTitle() const { return localizedAttributedTitleForConfidence(confidence()); }
    UXAttributedStringRef localizedAttributedText() const { return localizedAttributedTextForMessage(); }
    UXAttributedStringRef localizedAttributedFeedbackText() const
    {
        return localizedAttributedFeedbackTextForConfidence(confidence());
    }

    UXAttributedStringRef localizedAttributedTitleForConfidence(VMMessageTranscriptConfidence level) const;
    UXAttributedStringRef localizedAttributedTextForMessage() const;
    UXAttributedStringRef localizedAttributedTextForConfidence(VMMessageTranscriptConfidence level) const;
    UXAttributedStringRef localizedAttributedFeedbackTextForConfidence(VMMessageTranscriptConfidence level) const;
    UXColorRef tintColorForColor(const UXColorRef& color) const;

protected:
    VMMessageTranscriptViewModel() = default;

private:
    UXColorRef grey() const { return tintColorForColor(UXColor::systemGrayColor()); }

    bool donated_ = false;
    bool transcribing_ = false;
    bool transcriptionAttempted_ = false;
    bool transcriptionAvailable_ = false;
    float confidence_ = 0;
    uint64_t rating_ = 0;
    UXAttributedStringRef transcriptText_;
    std::weak_ptr<VMTranscriptTintColorDelegate> tintColorDelegate_;
};
