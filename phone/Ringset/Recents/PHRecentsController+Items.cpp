// The display item of a recent call: title, subtitle, count, glyph, date and
// the line's short name, built on the model's queue.

#include "phone/Ringset/Contacts/PCContact+Ringset.h"
#include "phone/Ringset/Recents/PHRecentsController.h"
#include "phone/Ringset/Recents/QYRecentCall+Ringset.h"
#include "phone/shared/PHDevice.h"
#include "platform/fs/KQBundle.h"
#include "platform/intl/KQDecimalNumber.h"
#include "platform/stores/telephony/WXTelephonyUtilities.h"

namespace {

std::string recentsString(const char* key) {
    // Looks in the bundle that holds the PHRecentsController class, which is not the main bundle
    // when the class lives in a framework.
    return KQBundle::bundleForClass(PHRecentsController::kqClass())->localizedStringForKey(key, {}, "PHRecents");
}

std::string callerFallback(const QYRecentCall& call) {
    // Tried in order: a non-empty network name, the displayable caller ID, then fixed text chosen
    // by whether the ID is blocked.
    if (call.callerNetworkName() && !call.callerNetworkName()->empty()) return *call.callerNetworkName();
    if (!call.callerIdForDisplay().empty()) return call.callerIdForDisplay();
    return recentsString(call.callerIdIsBlocked() ? "NO_CALLER_ID" : "UNKNOWN_CALLER");
}

// The telephony service's table holds these formats; a format that does not
// take the names it is given yields an empty title, never a read past them.
std::string groupTitle(const std::vector<std::string>& names, KQNumberFormatter& numbers) {
    // Without the service bundle the key itself serves as the format, since it contains the
    // placeholders: "Ann" and "Ben" then give "Ann_AND_Ben".
    auto bundle = WXTelephonyServiceBundle();
    auto format = [&](const char* key) {
        return bundle ? bundle->localizedStringForKey(key, {}, WXTelephonyServiceStringTable) : std::string(key);
    };
    switch (names.size()) {
        case 0: return {};
        case 1: return names[0];
        case 2: return KQStringWithValidatedFormat(format("%@_AND_%@"), names[0], names[1]);
        case 3: return KQStringWithValidatedFormat(format("%@_%@_AND_%@"), names[0], names[1], names[2]);
        default: {
            // Three names are spelled out and the rest counted, so 5 names leave a rest of 2. The
            // subtraction cannot wrap, as this case starts at 4 names. Plain digits stand in if
            // the formatter gives no text.
            auto rest = static_cast<int64_t>(names.size() - 3);
            std::string others = numbers.stringFromNumber(KQDecimalNumber::fromInteger(rest)).value_or(std::to_string(rest));
            return KQStringWithValidatedFormat(format("%@_%@_%@_AND_%@_OTHER"), names[0], names[1], names[2], others);
        }
    }
}

std::optional<std::string> metadataValue(const WXMetadataCacheEntryRef& metadata, const KQClass* provider) {
    // A missing cache entry and an empty value both come back as nullopt, so callers can move on
    // to the next source without testing for either.
    if (!metadata) return std::nullopt;
    auto value = metadata->metadataForProvider(provider);
    if (value && value->empty()) return std::nullopt;
    return value;
}

std::optional<std::string> nonEmpty(std::string text) {
    if (text.empty()) return std::nullopt;
    return text;
}

}  // namespace

std::shared_ptr<PHRecentsItem> PHRecentsController::buildItemForRecentCall(const QYRecentCall& call) {
    KQ_ASSERT_ON_QUEUE(queue_);
    // Looked up once and handed to both the title and the subtitle. It is null without a cache,
    // which metadataValue accepts.
    WXMetadataCacheEntryRef metadata =
        metadataCache_ ? metadataCache_->metadataForDestinationID(*WXMetadataDestinationID::destinationIDWithRecentCall(call))
                       : nullptr;
    PCContactRef contact;
    // Must come before the subtitle: besides returning the title it fills contact, and
    // subtitleForRecentCall takes its label from that contact.
    std::string title = titleForRecentCall(call, metadata, contact);
    auto provider = fetchCallProviderForRecentCall(call);
    auto item = PHMutableRecentsItem::init();
    item->setImage(fetchImageForRecentCall(call));
    item->setLocalizedCount(PHRecentsItemLocalizedCount(static_cast<int64_t>(call.numberOfOccurrences()), *numberFormatter_));
    item->setLocalizedTitle(title);
    item->setDate(call.date());
    item->setLocalizedSenderIdentityTitle(senderIdentityTitleForRecentCall(call));
    item->setLocalizedSubtitle(subtitleForRecentCall(call, provider, metadata, contact));
    return PHRecentsItem::initWithItem(*item);
}

std::string PHRecentsController::titleForRecentCall(const QYRecentCall& call, const WXMetadataCacheEntryRef& metadata,
                                                    PCContactRef& contact) {
    const auto& keys = PHRecentsControllerContactKeys();
    const auto& handles = call.remoteParticipantHandles();
    std::string title;
    if (handles.size() > 1) {
        std::vector<std::string> names;
        for (const auto& participant : handles) {
            auto handle = QYHandleRingset::tuHandle(participant);
            // Each participant adds exactly one name, so the count groupTitle works from matches
            // the handles. The contact's name comes first, then the formatted handle, then the
            // fallback for the whole call; a contact that yields no name still falls through to
            // the handle.
            contact = handle ? contactForHandleKeyDescriptorsRecentCall(handle, keys, call) : nullptr;
            std::optional<std::string> name;
            if (contact) name = contactFormatter_->stringFromContact(*contact);
            if (!name && handle) name = formattedNameForHandleCountryCode(*handle, call.isoCountryCode());
            names.push_back(name ? *name : callerFallback(call));
        }
        title = groupTitle(names, *numberFormatter_);
    } else {
        // A call without handles and a handle that cannot be converted are treated alike: contact
        // stays null.
        auto handle = handles.empty() ? nullptr : QYHandleRingset::tuHandle(*handles.begin());
        contact = handle ? contactForHandleKeyDescriptorsRecentCall(handle, keys, call) : nullptr;
        // A contact whose name comes out empty does not try the maps metadata, which belongs to
        // the other branch; it goes on to callerFallback below.
        if (contact) title = contactFormatter_->stringFromContact(*contact).value_or("");
        else if (!call.callerIdIsBlocked() && call.handleType() == WXHandleType::PhoneNumber)
            title = metadataValue(metadata, WXMapsMetadataCacheDataProvider::kqClass()).value_or("");
    }
    // Also covers a group title that came out empty because its format did not fit the names.
    if (title.empty()) title = callerFallback(call);
    return title;
}

std::optional<std::string> PHRecentsController::subtitleForRecentCall(const QYRecentCall& call,
                                                                      const WXCallProviderRef& provider,
                                                                      const WXMetadataCacheEntryRef& metadata,
                                                                      const PCContactRef& contact) {
    if (!provider) return std::nullopt;
    bool video = call.mediaType() == QYMediaType::Video;
    // Tested first, so such a provider gets its fixed text and never reaches the branches below.
    // Any media type other than video counts as audio here.
    if (provider->isOcutelProvider()) return recentsString(video ? "RECENTS_OCUTEL_VIDEO" : "RECENTS_OCUTEL_AUDIO");
    if (!provider->isTelephonyProvider()) {
        // For other non-telephony providers only video and audio have a text; another media type
        // gets no subtitle rather than a wrong one.
        if (call.mediaType() != QYMediaType::Video && call.mediaType() != QYMediaType::Audio) return std::nullopt;
        const char* key = video ? "RECENTS_CALL_PROVIDER_NAME_%@_CALL_CATEGORY_VIDEO"
                                : "RECENTS_CALL_PROVIDER_NAME_%@_CALL_CATEGORY_AUDIO";
        auto bundle = KQBundle::bundleForClass(PHRecentsController::kqClass());
        return nonEmpty(bundle->localizedStringWithFormat(key, "PHRecents", provider->localizedName()));
    }
    // Empty while no source has named the number yet.
    std::string label;
    if (contact) {
        // The label wanted is the one the contact gives to this call's own address, so a call from
        // a number saved as "work" reads as work. The caller ID is sought in the property that
        // fits the handle type, and no match leaves the label empty.
        const std::string& callerId = call.callerId();
        switch (call.handleType()) {
            case WXHandleType::EmailAddress:
                if (auto entry = PCContactRingset::labeledValueForEmailAddress(*contact, callerId))
                    label = PCLabeledValueLocalizedDisplayStringForLabelPropertyName(entry->label, PCContactEmailAddressesKey);
                break;
            case WXHandleType::PhoneNumber:
                if (auto entry = PCContactRingset::labeledValueForPhoneNumber(*contact, PCPhoneNumber{callerId}))
                    label = PCLabeledValueLocalizedDisplayStringForLabelPropertyName(entry->label, PCContactPhoneNumbersKey);
                break;
            case WXHandleType::Generic: {
                PCSocialProfile profile;
                profile.username = callerId;
                if (auto entry = PCContactRingset::labeledValueForSocialProfile(*contact, profile))
                    label = PCLabeledValueLocalizedDisplayStringForLabelPropertyName(entry->label, PCContactSocialProfilesKey);
                break;
            }
            default: break;
        }
    }
    // From here each source is asked only while the label is still empty, so their order is their
    // priority. The call directory applies only to phone numbers that are not blocked.
    if (label.empty() && !call.callerIdIsBlocked() && call.handleType() == WXHandleType::PhoneNumber)
        label = metadataValue(metadata, WXCallDirectoryMetadataCacheDataProvider::kqClass()).value_or("");
    // With no contact, no directory entry and a suggestion of "Office", the label becomes "Office"
    // and the location below is not consulted.
    if (label.empty()) label = metadataValue(metadata, WXSuggestionsMetadataCacheDataProvider::kqClass()).value_or("");
    if (label.empty()) label = metadataValue(metadata, WXGeoLocationMetadataCacheDataProvider::kqClass()).value_or("");
    // The last resort is a fixed text, so a telephony call does not go without a subtitle.
    if (label.empty()) label = recentsString("UNKNOWN_LABEL");
    return label;
}

std::optional<std::string> PHRecentsController::senderIdentityTitleForRecentCall(const QYRecentCall& call) {
    if (!PHDevice::isDyadixCapable() || !QYRecentCallRingset::supportsLocalParticipantBadge(call)) return std::nullopt;
    auto telephony = callProviderManager_ ? callProviderManager_->telephonyProvider() : nullptr;
    // The line's name helps only when there are lines to tell apart: with one identity or none
    // there is no badge, with two or more the lookup goes on.
    if (!telephony || telephony->prioritizedSenderIdentities().size() <= 1) return std::nullopt;
    auto identity = telephony->senderIdentityForAccountUUID(*call.localParticipantUUID());
    // An account that matches no present identity gets no badge.
    if (!identity) return std::nullopt;
    return identity->localizedShortName();
}

UXImageRef PHRecentsController::fetchImageForRecentCall(const QYRecentCall& call) {
    // Needs the same queue as buildItemForRecentCall, which calls it; a call from elsewhere trips
    // the assertion.
    KQ_ASSERT_ON_QUEUE(queue_);
    return PHRecentsItemImageForRecentCall(call);
}
