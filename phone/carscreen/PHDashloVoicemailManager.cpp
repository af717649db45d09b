/*
 * Narrows the voicemail store to the messages the car screen can list, and merges four change
 * notifications into one. init registers the observers, and each of their handlers ends in
 * postChanged, so listeners hear a single name and then read the model again themselves. No list
 * or badge is cached here: the message queries go straight to voicemailManager_, and the badge is
 * read from the phone's live view controllers.
 */
#include "phone/carscreen/PHDashloVoicemailManager.h"

#include "phone/PHBadge.h"
#include "phone/PhoneApplication.h"
#include "phone/PhoneRootViewController.h"
#include "phone/PhoneTabBarController.h"
#include "platform/core/KQShared.h"
#include "platform/ui/UXNavigationController.h"

KQ_REGISTER_CLASS(PHDashloVoicemailManager)

std::shared_ptr<PHDashloVoicemailManager> PHDashloVoicemailManager::sharedVoicemailManager() {
    // init makes a new manager with its own observers on every call, so code that wants the common
    // one comes through here.
    return KQShared<PHDashloVoicemailManager>::get([] { return init(); });
}

std::shared_ptr<PHDashloVoicemailManager> PHDashloVoicemailManager::init() {
    auto self = std::shared_ptr<PHDashloVoicemailManager>(new PHDashloVoicemailManager());
    self->voicemailManager_ = VMVoicemailManager::init();
    auto& center = KQNotificationCenter::defaultCenter();
    // The notification center gets a weak reference, so being registered does not keep the manager
    // alive and the destructor can still run and give back the tokens.
    std::weak_ptr<PHDashloVoicemailManager> weak = self;
    using Handler = void (PHDashloVoicemailManager::*)(const KQNotification&);
    const std::pair<const char*, Handler> observed[] = {
        {VMVoicemailVoicemailsChangedNotification, &PHDashloVoicemailManager::voicemailsChangedNotification},
        {VMVoicemailOnlineStatusChangedNotification, &PHDashloVoicemailManager::onlineStateChangedNotification},
        {VMVoicemailSubscriptionStateStatusChangedNotification, &PHDashloVoicemailManager::subscribedStateChangedNotification},
        {PhoneApplicationCardfileChangedNotification, &PHDashloVoicemailManager::_phoneApplicationCardfileChangedNotification},
    };
    // The member pointer is captured by value because the loop variable is gone by the time a
    // notification arrives.
    for (const auto& [name, handler] : observed)
        self->observers_.push_back(center.addObserver<PHDashloVoicemailManager>(
            weak, name, nullptr, nullptr, [handler](PHDashloVoicemailManager& me, const KQNotification& n) { (me.*handler)(n); }));
    return self;
}

PHDashloVoicemailManager::~PHDashloVoicemailManager() {
    for (const auto& token : observers_) KQNotificationCenter::defaultCenter().removeObserver(token);
}

bool PHDashloVoicemailManager::isMerrowlyAvailable() const { return voicemailManager_->isSubscribed(); }

void PHDashloVoicemailManager::postChanged() {
    KQNotificationCenter::defaultCenter().postNotificationName(PHDashloVoicemailManagerChangedNotification);
}

void PHDashloVoicemailManager::voicemailsChangedNotification(const KQNotification&) { postChanged(); }
void PHDashloVoicemailManager::onlineStateChangedNotification(const KQNotification&) { postChanged(); }
void PHDashloVoicemailManager::subscribedStateChangedNotification(const KQNotification&) { postChanged(); }
void PHDashloVoicemailManager::_phoneApplicationCardfileChangedNotification(const KQNotification&) { postChanged(); }

std::vector<VMVoicemailRef> PHDashloVoicemailManager::voicemails() const {
    // Read once, so the whole pass judges by the same state. Of ten messages with two trashed and
    // three others without data, eight are listed online and five offline.
    const bool online = voicemailManager_->isOnline();
    return voicemailManager_->voicemailsPassingTest([online](const VMVoicemail& v) {
        if (v.isDeleted() || v.isTrashed() || v.isBlocked()) return false;
        return online || v.isDataAvailable();
    });
}

VMVoicemailRef PHDashloVoicemailManager::voicemailWithID(uint64_t identifier) const {
    // None of the filters of voicemails() apply here, so the result may be a message that the list
    // leaves out.
    return voicemailManager_->voicemailWithIdentifier(identifier);
}

std::optional<std::string> PHDashloVoicemailManager::badgeString() const {
    // The phone's Voicemail tab answers its own badge; without it there is none.
    PHBadge badge = PHBadgeZero;
    // The walk goes from the application to the root, the tab bar and the tab. If a step yields
    // nothing, badge stays PHBadgeZero.
    if (auto app = kq::as<PhoneApplication>(UXApplication::sharedApplication()))
        if (auto root = app->rootViewController())
            if (auto tabs = kq::as<PhoneTabBarController>(root->baseViewController()))
                if (auto tab = tabs->viewControllerForTabViewType(5)) {
                    auto* badgeable = dynamic_cast<PhoneBadgeable*>(tab.get());
                    // The tab may answer the badge itself. If it does not and is a navigation
                    // controller, its first view controller is asked, and the empty check keeps
                    // front() valid.
                    if (auto navigation = kq::as<UXNavigationController>(tab); !badgeable && navigation && !navigation->viewControllers().empty())
                        badgeable = dynamic_cast<PhoneBadgeable*>(navigation->viewControllers().front().get());
                    if (badgeable) badge = badgeable->badge();
                }
    return PHBadgeString(badge.exact, badge.count);
}
