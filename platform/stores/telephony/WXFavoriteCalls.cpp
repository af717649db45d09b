// Favourites place their calls through the call centre: a dial request of
// the app the favourite names (the video-calling service for its bundle,
// else the telephony provider) to the favourite's number or address.

#include "platform/stores/contacts/PCFavorites.h"
#include "platform/stores/telephony/WXCallCenter.h"
#include "platform/stores/telephony/WXCallProvider.h"
#include "platform/stores/telephony/WXDialRequest.h"
#include "platform/stores/telephony/WXHandle.h"
#include "platform/stores/telephony/WXTelephonyUtilities.h"

namespace {
bool placeFavoriteCall(const PCFavoritesEntry& entry) {
    auto manager = WXCallProviderManager::init();
    auto provider = entry.bundleIdentifier() == WXBundleIdentifierOcutelApplication ? manager->ocutelProvider()
                                                                                    : manager->telephonyProvider();
    auto request = WXDialRequest::initWithProvider(provider);
    request->setHandle(WXHandle::handleWithDestinationID(entry.contactProperty().value));
    request->setVideo(entry.actionType() == PCActionTypeVideoCall);
    if (!request->isValid()) return false;
    WXCallCenter::sharedInstance()->launchAppForDialRequest(request);
    return true;
}

const bool kRegistered = [] {
    PCFavoritesSetCallPerformer(placeFavoriteCall);
    return true;
}();
}  // namespace
