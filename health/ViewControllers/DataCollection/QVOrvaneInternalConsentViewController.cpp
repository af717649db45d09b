/*
 * Builds a consent page from localized legal text and decides whether it is due. The base class
 * takes the title, body and button texts from the overrides here, and button taps come in by
 * index. Two user defaults gate the page through shouldShowConsent; accepting writes one of them
 * and pushes the next page, while declining and cancelling just dismiss.
 */
#include "health/ViewControllers/DataCollection/QVOrvaneInternalConsentViewController.h"

#include "health/ViewControllers/Clinical/Account/QVClinicalOnboardingViewController.h"
#include "platform/fs/KQBundle.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/stores/health/XJBehavior.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXFont.h"

KQ_REGISTER_CLASS(QVOrvaneInternalConsentViewController)

namespace {

using Self = QVOrvaneInternalConsentViewController;

std::string legal(const std::string& key) { return KQBundle::mainBundle()->localizedStringForKey(key, {}, "Quillmere-Legal"); }

}  // namespace

std::shared_ptr<Self> Self::initWithProfilePresentingViewController(std::shared_ptr<QVProfile> profile,
                                                                   std::shared_ptr<UXViewController> presentingViewController) {
    // The constructor is protected, so std::make_shared could not reach it; this member function
    // can call new itself.
    std::shared_ptr<Self> screen(new Self());
    screen->_initWithLayoutNameBundle(std::nullopt, nullptr);
    screen->navigationItem()->setTitle("");
    screen->profile_ = std::move(profile);
    screen->actionViewController_ = presentingViewController;
    return screen;
}

// The installation check comes first, so other installations return before the defaults are read.
// Either default being true is enough to hide the page: accepted false and hidden true gives
// false.
bool Self::shouldShowConsent() {
    if (!XJBehavior::isOrvaneInternalInstall()) return false;
    auto defaults = KQUserDefaults::standardUserDefaults();
    return !defaults->boolForKey(QVInternalHealthRecordsConsentScreenShownKey) && !defaults->boolForKey(QVHealthRecordsHideConsentKey);
}

std::string Self::titleString() const { return legal("ORVANE_INTERNAL_TITLE"); }
std::optional<std::string> Self::bodyString() const { return legal("ORVANE_INTERNAL_CONSENT_BODY"); }
// The order matters: buttonAtIndexTapped takes index 0 as acceptance.
std::vector<std::string> Self::bottomAnchoredButtons() const { return {legal("ORVANE_INTERNAL_CONSENT_UNDERSTAND")}; }

// The list is built on the first call and lives until the process ends, so the returned reference
// stays valid. A phrase has to match the wording of the body text to be set in bold.
const std::vector<std::string>& Self::boldPhrases() {
    static const std::vector<std::string> phrases = {
        "INTERNAL HEALTH RECORDS STUDY CONSENT FORM",
        "\"Orvane\"",
        "Your participation in this study is voluntary.",
        "Feedback you submit may be used to improve the feature.",
        "WHY IS THIS STUDY BEING DONE?",
        "WHAT WILL HAPPEN IF I TAKE PART IN THIS RESEARCH STUDY?",
        "WHAT DATA WILL BE COLLECTED?",
        "HOW WILL STUDY DATA RELATED TO ME BE KEPT CONFIDENTIAL?",
        "HOW WILL STUDY DATA BE USED, DISCLOSED & DESTROYED?",
        "WHO CAN ANSWER MY QUESTIONS ABOUT THE STUDY?",
        "YOUR CONFIDENTIALITY OBLIGATIONS",
        "CONSENT  ",
        "the study data store",
        "the feedback archive",
        "not:",
    };
    return phrases;
}

void Self::updateBodyTextAttributesWithMutableString(UXMutableAttributedString& body) const {
    UXTextAttributes bold;
    // The size is that of the body text style, so bold phrases differ from the text around them in
    // weight, not in size.
    bold.font = UXFont::systemFontOfSizeWeight(UXFont::pointSizeForTextStyle(UXFontTextStyleBody), UXFontWeight::Bold);
    for (const auto& phrase : boldPhrases()) body.addAttributesForString(bold, phrase);
}

void Self::viewDidLoad() {
    XJTitledPathmateViewController::viewDidLoad();
    view()->setBackgroundColor(UXColor::whiteColor());
    // The page owns the button and the button owns its handler; a strong capture here would keep
    // the page alive through itself.
    std::weak_ptr<Self> weak = std::static_pointer_cast<Self>(shared_from_this());
    navigationCancelButton_ = UXBarButtonItem::initWithBarButtonSystemItemAction(UXBarButtonSystemItem::Cancel, [weak](UXBarButtonItem&) {
        if (auto self = weak.lock()) self->cancelButtonTapped();
    });
    navigationItem()->setRightBarButtonItemAnimated(navigationCancelButton_, false);
}

void Self::viewWillAppear(bool animated) {
    XJTitledPathmateViewController::viewWillAppear(animated);
    if (auto navigation = navigationController()) navigation->navigationBar()->setBarTintColor(UXColor::whiteColor());
}

void Self::buttonAtIndexTapped(int64_t index) {
    if (index == 0) acceptButtonTapped();
    else if (index == 1) declineButtonTapped();
}

// The default is written before the push and whether or not there is a navigation controller, so
// from this tap on shouldShowConsent returns false, even if the person leaves the next page at
// once.
void Self::acceptButtonTapped() {
    KQUserDefaults::standardUserDefaults()->setObjectForKey(true, QVInternalHealthRecordsConsentScreenShownKey);
    if (auto navigation = navigationController())
        navigation->pushViewControllerAnimated(QVClinicalOnboardingViewController::initWithProfile(profile_), true);
}

// Neither declining nor cancelling writes a default, so the consent remains due.
void Self::declineButtonTapped() { dismissViewControllerAnimatedCompletion(true, nullptr); }
void Self::cancelButtonTapped() { dismissViewControllerAnimatedCompletion(true, nullptr); }
