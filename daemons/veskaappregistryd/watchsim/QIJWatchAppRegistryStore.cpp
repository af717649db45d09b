// The app registry's watch side in the watch simulator ("Peers":
// ["appregistry"]): the watch holds the registry, so when the phone asks for
// a session the watch opens a reset session that sends its workspace
// metadata and one application wrapper per app. The apps come from the watch
// entry's "AppRegistry" {UUID, SequenceNumber, Applications: [{Identifier,
// Hidden, Tags, Parent, Info}]}, else three built-in apps (one hidden). Status:
// {watchSessions, watchEndedSessions}.

#include "daemons/veskaappregistryd/QIJSyncController.h"
#include "daemons/veskaappregistryd/QIWPBMessages.h"
#include "platform/fs/KQBundle.h"
#include "platform/plist/KQPlist.h"
#include "platform/tools/watchsim/KQWatchPeer.h"

namespace {

constexpr const char* kDefaultUUID = "0C6D6E0B-5B1E-4F7A-9E55-6A2D0B1C0A11";

KQArray defaultApplications() {
    return KQArray{KQDictionary{{"Identifier", "com.orvane.VeskaMail"}},
                   KQDictionary{{"Identifier", "com.orvane.VeskaMaps"}},
                   KQDictionary{{"Identifier", "com.orvane.VeskaSetup"}, {"Hidden", true}}};
}

ZWTestPeer::Change wrapperChange(const KQDictionary& app) {
    const std::string identifier = app.get("Identifier").stringValue();
    // "Info": further keys of the app's info plist (what the watch app registry's service passes on).
    KQDictionary info = app.get("Info").dictionaryValue();
    info.set(KQBundleIdentifierKey, identifier);
    if (app.get("Parent").isString()) info.set(QIWInfoParentApplicationIdentifierKey, app.get("Parent"));
    auto wrapper = QIWPBApplicationWrapper::init();
    wrapper->setSyncId(identifier);
    wrapper->setVersion(1);
    wrapper->setSparsePlistData(KQPlist::dataFromValue(KQValue(info), KQPlistFormat::Binary).value_or(KQData{}));
    if (app.get("Hidden").boolValue()) wrapper->addAppTags(QIWHiddenAppTag);
    for (const auto& tag : app.get("Tags").arrayValue())
        if (tag.isString()) wrapper->addAppTags(tag.stringValue());
    return {ZWChangeTypeAdd, identifier, {}, QIWZWStoreSerializer::dataWithZWObject(wrapper).value_or(KQData{})};
}

std::optional<ZWTestPeer::Offer> registryOffer(const KQDictionary& watchEntry, bool) {
    KQDictionary registry = watchEntry.get("AppRegistry").dictionaryValue();
    const std::string uuid = registry.get("UUID").isString() ? registry.get("UUID").stringValue() : kDefaultUUID;
    const uint32_t sequence =
        registry.get("SequenceNumber").isNumber() ? uint32_t(registry.get("SequenceNumber").unsignedValue()) : 1;
    KQArray apps = registry.get("Applications").isArray() ? registry.get("Applications").arrayValue()
                                                          : defaultApplications();
    ZWTestPeer::Offer offer;
    auto metadata = QIWPBWorkspaceMetadata::init();
    metadata->setSequenceNumber(sequence);
    metadata->setUUID(uuid);
    offer.changes.push_back(
        {ZWChangeTypeAdd, metadata->syncId(), {}, QIWZWStoreSerializer::dataWithZWObject(metadata).value_or(KQData{})});
    for (const auto& app : apps)
        if (app.isDictionary()) offer.changes.push_back(wrapperChange(app.dictionaryValue()));
    offer.metadata = KQDictionary{{"changeCount", uint64_t(offer.changes.size())},
                                  {"UUIDString", uuid},
                                  {"sequenceNumber", uint64_t(sequence)}};
    return offer;
}

KQValue registrySummary(const std::vector<ZWTestPeer::Session>& sessions) {
    uint64_t sent = 0, ended = 0;
    for (const auto& session : sessions) {
        if (session.phoneSends) continue;
        ++sent;
        if (session.endCode) ++ended;
    }
    return KQDictionary{{"watchSessions", sent}, {"watchEndedSessions", ended}};
}

const kq::watchsim::WatchPeerRegistration kRegistration{
    kq::watchsim::WatchSyncKind{"appregistry", QIJSyncServiceName, {}, registrySummary, registryOffer}};

}  // namespace
