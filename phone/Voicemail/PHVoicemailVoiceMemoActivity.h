#pragma once

// The share sheet's activity that copies a voicemail into the voice
// recorder: offered only while that app is installed and for exactly one
// M4A file; it imports the voicemail's own audio file (never the shared
// copy, and only from inside the voicemail store) under a name made from
// the caller, through the recorder's recordings model found by class name.
// Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/kits/voicemail/VMVoicemail.h"
#include "platform/launch/KQApplicationWorkspace.h"
#include "platform/ui/UXActivity.h"

inline constexpr const char PHVoicemailVoiceRecorderBundleIdentifier[] = "com.orvane.voicerecorder";
inline constexpr const char PHVoicemailVoiceRecorderActivityType[] = "Voice Recorder";
inline constexpr const char PHVoicemailRecordingsModelClassName[] = "VRSavedRecordingsModel";

class PHVoicemailVoiceMemoActivity : public UXActivity {
    KQ_CLASS(PHVoicemailVoiceMemoActivity, UXActivity)

public:
    static std::shared_ptr<PHVoicemailVoiceMemoActivity> initWithVoicemail(VMVoicemailRef voicemail);
    const VMVoicemailRef& voicemail() const { return voicemail_; }
    std::string activityType() const override { return PHVoicemailVoiceRecorderActivityType; }
    static UXActivityCategory activityCategory() { return UXActivityCategory::Share; }
    UXActivityCategory category() const override { return activityCategory(); }
    // The voice recorder's record; none while it is not installed.
    static std::optional<KQApplicationRecord> applicationProxy();
    std::string activityTitle() const override;
    std::string _bundleIdentifierForActivityImageCreation() const { return PHVoicemailVoiceRecorderBundleIdentifier; }
    bool canPerformWithActivityItems(const std::vector<UXActivityItem>& items) const override;
    void prepareWithActivityItems(const std::vector<UXActivityItem>&) override {}
    void performActivity() override;

protected:
    PHVoicemailVoiceMemoActivity() = default;

private:
    VMVoicemailRef voicemail_;
};
