/*
 * Converts sync changes to envelope bytes and back, and builds the stored record of an app from
 * its wrapper. Outgoing changes pass through dataFromChange to dataWithZWObject; incoming bytes
 * pass through changeFromDataOfType to ZWObjectWithData. The change type is not part of the bytes,
 * so the receiver must supply it for a deletion to be recognised. Building the record is a
 * separate step that can still reject a wrapper which decoded well.
 */
#include "daemons/veskaappregistryd/QIWPBMessages.h"

#include "daemons/veskaappregistryd/QIJApplicationStore.h"
#include "platform/plist/KQPlist.h"

// Sequence number 3 gives "3". Metadata without a number gives "0", the same ID as an explicit 0.
std::string QIWPBWorkspaceMetadata::syncId() const { return std::to_string(hasSequenceNumber() ? sequenceNumber() : 0); }

std::optional<KQData> QIWZWStoreSerializer::dataWithZWObject(const ZWChangeRef& object) {
    auto envelope = QIWPBProtoBuffMessage::init();
    if (auto wrapper = std::dynamic_pointer_cast<QIWPBApplicationWrapper>(object))
        envelope->setApplicationWrapper(wrapper);
    else if (auto metadata = std::dynamic_pointer_cast<QIWPBWorkspaceMetadata>(object))
        envelope->setWorkspaceMetadata(metadata);
    else
        return std::nullopt;
    return envelope->data();
}

ZWChangeRef QIWZWStoreSerializer::ZWObjectWithData(const KQData& data) {
    auto envelope = QIWPBProtoBuffMessage::initWithData(data);
    if (!envelope) return nullptr;
    if (envelope->applicationWrapper()) return envelope->applicationWrapper();
    if (envelope->workspaceMetadata()) return envelope->workspaceMetadata();
    return nullptr;
}

KQData QIWZWStoreSerializer::dataFromChange(const ZWChangeRef& change) {
    // Tested first because dataWithZWObject has no case for a deleted object. The wrapper carries
    // the sync ID alone, with no plist.
    if (auto deleted = std::dynamic_pointer_cast<ZWDeletedObject>(change)) {
        auto wrapper = QIWPBApplicationWrapper::init();
        wrapper->setSyncId(deleted->objectIdentifier());
        return dataWithZWObject(wrapper).value_or(KQData{});
    }
    // A change of an unsupported kind becomes empty data here, not an error.
    return dataWithZWObject(change).value_or(KQData{});
}

ZWChangeRef QIWZWStoreSerializer::changeFromDataOfType(const KQData& data, int32_t changeType) {
    ZWChangeRef object = ZWObjectWithData(data);
    // Only the identifier survives a deletion: a wrapper with sync ID "a" comes back as a
    // ZWDeletedObject for "a". Bytes that do not decode stay null whatever the type.
    if (changeType == ZWChangeTypeDelete && object)
        return std::make_shared<ZWDeletedObject>(object->objectIdentifier());
    return object;
}

// The protocol version is ignored, so every version is decoded in the same way.
ZWChangeRef QIWZWStoreSerializer::decodeChangeDataFromProtocolVersionOfType(const KQData& data, uint32_t,
                                                                             int32_t changeType) {
    return changeFromDataOfType(data, changeType);
}

QIWApplicationRef QIJApplicationFromWrapper(const QIWPBApplicationWrapper& wrapper) {
    auto application = QIWApplication::init();
    if (wrapper.sparsePlistData()) {
        KQValue plist = KQPlist::valueFromData(*wrapper.sparsePlistData());
        if (plist.isDictionary()) application->setInfoPlist(plist.dictionaryValue());
    }
    // Catches a missing plist, one that does not parse and one that is not a dictionary, since
    // none of them reaches setInfoPlist.
    if (!application->infoProperties()) return nullptr;
    // The identifier names the record's folder.
    if (!QIJIsStorableApplicationIdentifier(application->applicationIdentifier())) return nullptr;

    KQDictionary localized;
    for (const auto& info : wrapper.localizationInfos()) {
        // Keys and values are parallel lists, and the loop below indexes both by the key count.
        // With 3 keys and 2 values the whole localization is skipped, while the others are kept.
        if (!info || !info->localization() || info->localizedValuesCount() == 0 ||
            info->localizedValuesCount() != info->keysCount())
            continue;
        KQDictionary strings;
        for (size_t i = 0; i < info->keysCount(); ++i) strings.set(info->keyAtIndex(i), info->localizedValueAtIndex(i));
        localized.set(*info->localization(), strings);
    }
    application->setLocalizedStrings(localized);

    // The same pairing rule applies here. Two empty lists count as equal and set an empty
    // dictionary; unequal lists leave the strings unset.
    if (wrapper.HarvelPlistKeysCount() == wrapper.HarvelPlistValuesCount()) {
        KQDictionary strings;
        for (size_t i = 0; i < wrapper.HarvelPlistKeysCount(); ++i)
            strings.set(wrapper.HarvelPlistKeysAtIndex(i), wrapper.HarvelPlistValuesAtIndex(i));
        application->setHarvelPlistStrings(strings);
    }

    application->setSequenceNumber(wrapper.hasSequenceNumber() ? wrapper.sequenceNumber() : 0);
    application->setKestraneBundleType(wrapper.appBundleType());
    if (wrapper.hasAppTagsList()) application->setAppTags(wrapper.appTags());
    // The state may be absent, in which case the app is neither restricted nor a removed system
    // app.
    const auto& state = wrapper.appState();
    application->setAppState(QIWApplicationState::initWithRestrictedRemovedSystemApp(
        state && state->isRestricted(), state && state->isRemovedSystemApp()));
    // Absence means true; an explicit false is kept.
    application->setSupportsForegroundApplication(
        wrapper.hasSupportsForegroundApplication() ? wrapper.supportsForegroundApplication() : true);
    return application;
}
