// The actions of a message row: sharing with its export, the contact page,
// and the transcript's feedback and debug alerts.

#include "phone/Voicemail/XNVoicemailTableViewController.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "phone/PhoneApplication.h"
#include "phone/Recents/PHContactViewController.h"
#include "phone/Ringset/Recents/QYRecentCall+Ringset.h"
#include "phone/Voicemail/PHVoicemailVoiceMemoActivity.h"
#include "phone/Voicemail/XNVoicemailContactHeaderViewController.h"
#include "phone/Voicemail/VMVoicemailText.h"
#include "platform/core/KQFormat.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/fs/KQBundle.h"
#include "platform/fs/KQFileManager.h"
#include "platform/kits/voicemail/VMStore.h"
#include "platform/log/KQLog.h"
#include "platform/media/MDAssetExportSession.h"
#include "platform/stores/contacts/PCContact.h"
#include "platform/stores/telephony/WXMetadataCache.h"
#include "platform/ui/UXActivity.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXNavigationController.h"

namespace {



// Removes a file by name; a link is removed itself, never followed.
void removeExport(const std::string& path) { ::unlink(path.c_str()); }

// The app's own temporary folder: a directory, not a link, ours and closed to others.
std::optional<std::string> privateTemporaryDirectory() {
    auto bundle = KQBundle::mainBundle();
    std::string identifier = bundle && !bundle->bundleIdentifier().empty() ? bundle->bundleIdentifier() : "com.orvane.callwright";
    std::string path = KQFileManager::defaultManager()->temporaryDirectoryForApplication(identifier);
    struct stat st {};
    // lstat describes a link itself instead of its target, so a link to a directory fails S_ISDIR.
    // The mask 077 covers the group and other bits: mode 0700 & 077 is 0 and passes, while 0755 &
    // 077 is 055 and is refused. A failed lstat, as for a missing folder, also yields no path.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0)
        return std::nullopt;
    return path;
}

}  // namespace

// The name depends on the message identifier alone: identifier 42 gives voicemail-42.m4a.
// Exporting the same message again therefore reuses the path, which is why the export first
// removes what is there. Without a folder that passes the checks there is no path, and the export
// ends in the failure alert.
std::optional<std::string> XNVoicemailTableViewController::exportPathForVoicemail(const VMVoicemail& message) {
    auto directory = privateTemporaryDirectory();
    if (!directory) return std::nullopt;
    return KQFormat("%@/voicemail-%lu.m4a", *directory, static_cast<unsigned long>(message.identifier()));
}

void XNVoicemailTableViewController::tableViewCellActionButtonTappedForRowWithIndexPath(XNVoicemailMessageTableViewCell&,
                                                                                       UXIndexPath path) {
    if (auto message = messageAtIndex(path.row)) exportVoicemailDataForVoicemail(message);
}

// Runs in three stages: checks on the source and the output path, the asynchronous conversion to
// M4A, then the share sheet on the main queue. Failures in the first two go through showFailure,
// which logs the error and shows one alert. A null message is ignored, and playback is paused
// before the work starts.
void XNVoicemailTableViewController::exportVoicemailDataForVoicemail(const VMVoicemailRef& message) {
    if (!message) return;
    KQLogDefault(PHDefaultLog(), "Exporting data for voicemail %@", message);
    if (auto player = playerController(); player && player->isPlaying()) player->pause();
    // Weak, so the failure path does not keep the list alive: if the list is gone by then, the
    // error is still logged and no alert is shown.
    std::weak_ptr<XNVoicemailTableViewController> weakList = self();
    auto showFailure = [weakList](KQErrorRef error) {
        KQLogError(PHDefaultLog(), "Voicemail Export: Error exporting voicemail. Error was: %@", error);
        auto list = weakList.lock();
        if (!list) return;
        auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(
            VMVoicemailText("VOICEMAIL_ERROR_TITLE_ERROR"), VMVoicemailText("VOICEMAIL_SHARE_ERROR_MESSAGE"),
            UXAlertControllerStyle::Alert);
        alert->addAction(UXAlertAction::actionWithTitleStyleHandler(VMVoicemailText("OK"), UXAlertActionStyle::Cancel, {}));
        list->presentViewControllerAnimatedCompletion(alert, true, {});
    };
    // Only the message's own audio inside the voicemail store is shared.
    auto source = message->dataURL();
    auto output = exportPathForVoicemail(*message);
    // Tests the source before anything is converted: there must be a URL, it must be a file URL,
    // and its path must lie inside the store. The order matters, since source is dereferenced only
    // after the null test.
    if (!source || !source->isFileURL() || !VMStore::isPathInsideStore(source->path()) || !output) {
        showFailure(KQError::make(MDErrorDomain, static_cast<int64_t>(MDErrorCode::InvalidOutput),
                                  {{KQLocalizedDescriptionKey, !output ? "no private temporary folder" : "no audio in the store"}}));
        return;
    }
    auto session = MDAssetExportSession::exportSessionWithAssetPresetName(MDAsset::assetWithURL(*source), MDAssetExportPresetM4A);
    if (!session) return showFailure(nullptr);
    // A file left by an earlier export of the same message has the same name, so it is removed
    // before the session is given the path.
    removeExport(*output);
    session->setOutputURL(KQURL::fileURLWithPath(*output));
    session->setOutputFileType(MDFileTypeM4A);
    // Held strongly by the handler, unlike in showFailure, so the list still exists to present the
    // sheet when the conversion ends. The session is captured as well, because its status and
    // error are read inside the handler.
    auto list = self();
    session->exportAsynchronouslyWithCompletionHandler([session, message, list, output = *output, showFailure] {
        const auto status = session->status();
        // Relies on the order of the enumerators: values before Completed are treated as work that
        // has not ended, so neither sheet nor alert is shown.
        if (status < MDAssetExportSessionStatus::Completed) {
            KQLogDefault(PHDefaultLog(), "Voicemail Export: We got a completion handler callback for export, but no error");
            return;
        }
        if (status == MDAssetExportSessionStatus::Failed || status == MDAssetExportSessionStatus::Cancelled) {
            // The partial copy of the message goes at once.
            removeExport(output);
            KQErrorRef error = session->error();
            KQQueue::main()->async([showFailure, error] { showFailure(error); });
            return;
        }
        if (status != MDAssetExportSessionStatus::Completed) return;
        KQQueue::main()->async([list, message, output] {
            UXActivityItem item;
            item.fileURL = KQURL::fileURLWithPath(output).absoluteString();
            auto sheet = UXActivityViewControllerMake({item}, {PHVoicemailVoiceMemoActivity::initWithVoicemail(message)});
            // Both arguments are ignored, so the exported copy is removed whatever outcome the
            // sheet reports. The file has to stay until then, as the item holds only its URL;
            // removing it any earlier would leave an activity with nothing to read.
            sheet->setCompletionWithItemsHandler([output](const std::optional<std::string>&, bool) { removeExport(output); });
            list->presentViewControllerAnimatedCompletion(sheet, true, {});
        });
    });
}

void XNVoicemailTableViewController::tableViewAccessoryButtonTappedForRowWithIndexPath(UXTableView&, UXIndexPath path) {
    if (auto player = playerController()) player->pause();
    auto message = messageAtIndex(path.row);
    if (!message) return;
    auto page = contactViewControllerForVoicemail(message);
    if (auto navigation = navigationController(); navigation && page) navigation->pushViewControllerAnimated(page, true);
}

// Builds one of two pages: a known contact's page with linked contacts, or an unknown caller's
// page filled from the message. Null comes back for a null message or when no page could be made,
// and the accessory handler then pushes nothing.
std::shared_ptr<PCContactViewController> XNVoicemailTableViewController::contactViewControllerForVoicemail(
    const VMVoicemailRef& message) {
    if (!message) return nullptr;
    auto model = voicemailController();
    PCContactRef known;
    if (auto found = XNVoicemailController::contactsForMessageInStore(*message, model ? model->contactStore() : nullptr,
                                                                      PCContactViewController::descriptorForRequiredKeys());
        found && !found->empty())
        known = found->front();
    std::shared_ptr<PHContactViewController> page;
    if (known) {
        page = PHContactViewController::viewControllerForContact(known);
        if (page) page->setShouldShowLinkedContacts(true);
    } else {
        auto contact = unknownContactForMessage(*message);
        page = PHContactViewController::viewControllerForUnknownContact(contact ? contact : PCMutableContact::init());
        if (!page) return nullptr;
        std::optional<std::string> text;
        if (!message->senderDestinationID().empty()) {
            page->setActions(page->actions() | 0x80);
            page->setHandle(QYHandle{WXHandleType::PhoneNumber, message->senderDestinationID()});
            if (model) page->setContactStore(model->suggestedContactStore());
            auto cache = model ? model->metadataCache() : nullptr;
            if (auto destination = WXMetadataDestinationIDRingset::destinationIDWithVoicemailMessage(*message); cache && destination)
                if (auto entry = cache->metadataForDestinationID(*destination)) {
                    // Call directory text wins; the location text is read only when the first is
                    // missing or empty. With neither, the page gets no message.
                    text = entry->metadataForProvider<WXCallDirectoryMetadataCacheDataProvider>();
                    if (!text || text->empty()) text = entry->metadataForProvider<WXGeoLocationMetadataCacheDataProvider>();
                }
        } else {
            page->setAllowsActions(false);
            page->setAlternateName(VMMainBundleText("UNKNOWN_CALLER_DETAIL", "General"));
        }
        if (text && !text->empty()) page->setMessage(text);
    }
    if (!page) return nullptr;
    // A date at the reference date, an interval of 0, is taken as no date, and the page then gets
    // no call header.
    if (message->date().timeIntervalSinceReferenceDate() != 0) {
        auto header = XNVoicemailContactHeaderViewController::init();
        header->setCallOccurrence(XNVoicemailContactHeaderViewController::callOccurrenceForVoicemail(*message));
        page->setContactHeaderViewController(header);
    }
    return page;
}

void XNVoicemailTableViewController::messageTranscriptViewDidReportFeedback(VMMessageTranscriptView&, uint64_t feedback) {
    // The rating belongs to the message of the expanded row, not to the view passed in. Feedback 2
    // is sent as accurate and 1 as not accurate; other values send no rating but still bring up
    // the alert, where accepting reports a transcription problem.
    auto message = detailIndexPath() ? messageAtIndex(detailIndexPath()->row) : nullptr;
    auto manager = voicemailManager();
    if ((feedback == 1 || feedback == 2) && manager) manager->reportTranscriptionRatedAccurateForVoicemail(feedback == 2, message);
    auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(
        VMVoicemailText("VOICEMAIL_TRANSCRIPTION_ALERT_TITLE"), VMVoicemailText("VOICEMAIL_TRANSCRIPTION_ALERT_MESSAGE"),
        UXAlertControllerStyle::Alert);
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(VMVoicemailText("VOICEMAIL_TRANSCRIPTION_ALERT_CANCEL"),
                                                                UXAlertActionStyle::Cancel, {}));
    std::weak_ptr<VMVoicemailManager> weakManager = manager;
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(
        VMVoicemailText("VOICEMAIL_TRANSCRIPTION_ALERT_ACCEPT"), UXAlertActionStyle::Default,
        [weakManager, message](const UXAlertAction&) {
            if (auto live = weakManager.lock()) live->reportTranscriptionProblemForVoicemail(message);
        }));
    presentViewControllerAnimatedCompletion(alert, true, {});
}

void XNVoicemailTableViewController::messageTranscriptViewDidReceiveTapGesture(VMMessageTranscriptView&,
                                                                              UXTapGestureRecognizer& recognizer) {
    // Acts once per tap, when the gesture ends. Without an expanded message that has a transcript
    // there is nothing to describe, and no alert is shown.
    if (recognizer.state() != UXGestureRecognizerState::Ended) return;
    auto message = detailIndexPath() ? messageAtIndex(detailIndexPath()->row) : nullptr;
    if (!message || !message->transcript()) return;
    auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(
        VMMainBundleText("VOICEMAILUI_MESSAGE_TRANSCRIPT_ALERT_TITLE_DEBUG", "VoicemailUI"), message->transcript()->description(),
        UXAlertControllerStyle::Alert);
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(
        VMMainBundleText("VOICEMAILUI_MESSAGE_TRANSCRIPT_ALERT_ACTION_TITLE_CANCEL", "VoicemailUI"), UXAlertActionStyle::Cancel, {}));
    presentViewControllerAnimatedCompletion(alert, true, {});
}
