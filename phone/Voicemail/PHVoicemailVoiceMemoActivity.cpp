#include "phone/Voicemail/PHVoicemailVoiceMemoActivity.h"

#include <filesystem>

#include "phone/PhoneApplication.h"
#include "phone/Voicemail/VMVoicemailText.h"
#include "phone/shared/PHApplicationServices.h"
#include "phone/voicemail-views/VMVoicemail+Contacts.h"
#include "platform/core/KQFormat.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/voicemail/VMStore.h"
#include "platform/launch/KQRecordingsImport.h"
#include "platform/log/KQLog.h"

KQ_REGISTER_CLASS(PHVoicemailVoiceMemoActivity)

std::shared_ptr<PHVoicemailVoiceMemoActivity> PHVoicemailVoiceMemoActivity::initWithVoicemail(VMVoicemailRef voicemail) {
    auto activity = std::shared_ptr<PHVoicemailVoiceMemoActivity>(new PHVoicemailVoiceMemoActivity());
    activity->voicemail_ = std::move(voicemail);
    return activity;
}

std::optional<KQApplicationRecord> PHVoicemailVoiceMemoActivity::applicationProxy() {
    return KQApplicationWorkspace::defaultWorkspace()->applicationRecordWithBundleIdentifier(
        PHVoicemailVoiceRecorderBundleIdentifier);
}

std::string PHVoicemailVoiceMemoActivity::activityTitle() const {
    auto record = applicationProxy();
    return record ? record->localizedName : std::string();
}

bool PHVoicemailVoiceMemoActivity::canPerformWithActivityItems(const std::vector<UXActivityItem>& items) const {
    if (!applicationProxy() || items.size() != 1 || !items[0].fileURL) return false;
    auto url = KQURL::URLWithString(*items[0].fileURL);
    if (!url || !url->isFileURL()) return false;
    return std::filesystem::path(url->path()).extension() == ".m4a";
}

void PHVoicemailVoiceMemoActivity::performActivity() {
    auto url = voicemail_ ? voicemail_->dataURL() : std::nullopt;
    // Only the message's own audio in the store is imported.
    if (!url || !url->isFileURL() || !VMStore::isPathInsideStore(url->path())) {
        KQLogError(PHDefaultLog(), "Voicemail %@ has no audio file in the voicemail store to import", voicemail_);
        activityDidFinish(false);
        return;
    }
    auto importer = KQRecordingsImporterNamed(PHVoicemailRecordingsModelClassName);
    if (!importer) {
        KQLogError(PHDefaultLog(), "The voice recorder's recordings model is not available");
        activityDidFinish(false);
        return;
    }
    std::string name = displayNameUsingContactStore(*voicemail_, XNApplicationServices::sharedInstance()->contactStore());
    if (name.empty()) name = VMMainBundleText("UNKNOWN_CALLER", "General");
    const std::string format = VMVoicemailText("VOICEMAIL_SHARE_MESSAGE_%@");
    std::string title = KQFormat(format.empty() ? std::string("%@") : format, name);
    std::weak_ptr<PHVoicemailVoiceMemoActivity> weak = std::static_pointer_cast<PHVoicemailVoiceMemoActivity>(shared_from_this());
    importer->importRecordingWithSourceAudioURLNameDateCompletionHandler(
        *url, title, voicemail_->date(), [weak, importer](bool, KQErrorRef) {
            KQQueue::main()->async([weak] {
                if (auto activity = weak.lock()) activity->activityDidFinish(true);
            });
        });
}
