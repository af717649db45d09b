/*
 * Builds the splash screen and its items, and keeps the last version marked as shown in the
 * standard user defaults. The factory in the header reads that mark to decide whether a screen is
 * due: with 3 marked, version 3 gives none and version 4 gives one.
 */
#include "platform/kits/healthinterface/XJSplashScreenViewController.h"

#include "platform/kits/healthinterface/XJHealthInterfaceStrings.h"
#include "platform/prefs/KQUserDefaults.h"

KQ_REGISTER_CLASS(XJSplashScreenItem)
KQ_REGISTER_CLASS(XJSplashScreenViewController)

std::shared_ptr<XJSplashScreenItem> XJSplashScreenItem::initWithTitleIconImageFullDescription(std::string title, UXImageRef icon,
                                                                                              std::string fullDescription) {
    std::shared_ptr<XJSplashScreenItem> item(new XJSplashScreenItem());
    item->title_ = std::move(title);
    item->icon_ = std::move(icon);
    item->description_ = std::move(fullDescription);
    return item;
}

// Stores the number as given, without comparing it to the earlier mark: marking 2 after 3 would
// let version 3 be offered again.
void XJSplashScreenViewController::markSplashScreenAtVersion(int64_t version) {
    auto defaults = KQUserDefaults::standardUserDefaults();
    defaults->setObjectForKey(KQValue(version), XJSplashScreenShownVersionKey);
    defaults->synchronize();
}

int64_t XJSplashScreenViewController::markedSplashScreenVersion() {
    return KQUserDefaults::standardUserDefaults()->integerForKey(XJSplashScreenShownVersionKey);
}

// Subclass initialisers must run this, since continueButton() is null until then.
void XJSplashScreenViewController::_initForSplashScreenVersion(int64_t version) {
    _initWithLayoutNameBundle(std::nullopt, nullptr);
    version_ = version;
    continueButton_ = UXButton::buttonWithType(UXButtonType::System);
    continueButton_->setTitleForState(XJHealthInterfaceLocalizedString("CONTINUE"), UXControlState::Normal);
}
