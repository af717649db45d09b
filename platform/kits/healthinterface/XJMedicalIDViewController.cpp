/*
 * Drives the Medical ID page and the organ donation cells and pages around it. User actions on the
 * page are passed on to its delegate; saving goes through the health store first and reports back
 * on the main queue. Organ donation keeps two kinds of state: availability and a site counter live
 * in memory behind one mutex, while the registrant lives in preferences. Registering writes the
 * registrant before running the page's completion, so cells built from then on can read the new
 * name.
 */
#include "platform/kits/healthinterface/XJMedicalIDViewController.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "platform/core/KQShared.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQRoot.h"
#include "platform/kits/healthinterface/XJHealthInterfaceColors.h"
#include "platform/kits/healthinterface/XJHealthInterfaceStrings.h"
#include "platform/plist/KQJSON.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXLabel.h"

KQ_REGISTER_CLASS(XJMedicalIDViewController)
KQ_REGISTER_CLASS(XJCallToActionTableViewCell)
KQ_REGISTER_CLASS(XJMedicalIDCallToActionTableViewCell)
KQ_REGISTER_CLASS(XJOrganDonationCallToActionTableViewCell)
KQ_REGISTER_CLASS(XJIDRegisteredReviewCell)
KQ_REGISTER_CLASS(XJOrganDonationRegisteredTableViewCell)
KQ_REGISTER_CLASS(XJOrganDonationRegisterViewController)
KQ_REGISTER_CLASS(XJOrganDonationAlreadyDonorViewController)

namespace {

// The domain and key are shared by the reader and the writer of the registrant; changing either
// one loses sight of names already stored.
constexpr const char kDomain[] = "com.kq.health.organdonation";
constexpr const char kRegistrantKey[] = "Registrant";

// One instance serves the whole process, and its mutex guards both fields.
struct OrganDonationState {
    std::mutex mutex;
    bool available = false;
    int64_t siteOpens = 0;
};

// Whether the registry takes sign-ups comes from its service; a headless root
// says so in "fixtures/organ-donation.json" ({"registrationAvailable": true}). Off otherwise.
bool availableByFixture() {
    auto data = KQFileManager::defaultManager()->contentsAtPath(KQRoot::resolve("/fixtures/organ-donation.json"));
    if (!data) return false;
    // Only a dictionary with a real boolean counts. A missing file, another top-level type or the
    // string "true" all leave registration unavailable.
    const KQValue root = KQJSON::valueWithData(*data);
    return root.isDictionary() && root.dictionaryValue().get("registrationAvailable").isBool() &&
           root.dictionaryValue().get("registrationAvailable").boolValue();
}

// The first caller triggers the fixture read, and the file is not read again. The test reset sets
// availability to false instead of going back to the fixture, so a test that needs it on must set
// it itself. The object is never freed, which keeps the hook's pointer valid.
OrganDonationState& state() {
    static OrganDonationState* s = [] {
        auto* made = new OrganDonationState();
        made->available = availableByFixture();
        kq::detail::addTestResetHook([made] {
            std::lock_guard lock(made->mutex);
            made->available = false;
            made->siteOpens = 0;
        });
        return made;
    }();
    return *s;
}

}  // namespace

// ---- the page

std::shared_ptr<XJMedicalIDViewController> XJMedicalIDViewController::initInEditModeInBuddyOrganDonationSignupAvailable(
    bool inEditMode, bool inBuddy, bool organDonationSignupAvailable) {
    std::shared_ptr<XJMedicalIDViewController> page(new XJMedicalIDViewController());
    // The base setup runs before the page's own fields are filled in; no layout name or bundle is
    // passed.
    page->_initWithLayoutNameBundle(std::nullopt, nullptr);
    page->inEditMode_ = inEditMode;
    page->inBuddy_ = inBuddy;
    page->organDonationSignupAvailable_ = organDonationSignupAvailable;
    return page;
}

void XJMedicalIDViewController::viewDidAppear(bool animated) {
    UXViewController::viewDidAppear(animated);
    // The base class handles the appearance first, then the delegate is told. Without a delegate,
    // this and the other notifications do nothing.
    if (auto d = delegate()) d->medicalIDViewControllerDidAppear(*this);
}

void XJMedicalIDViewController::_userCancel() {
    if (auto d = delegate()) d->medicalIDViewControllerDidCancel(*this);
}

// Returns false, with no delegate call, when the store or the Medical ID is missing. True means
// that the update was handed over, not that it has finished.
bool XJMedicalIDViewController::_userSave() {
    if (!healthStore_ || !medicalID_) return false;
    // The update may outlast the page, so the callback holds it weakly and a closed page is not
    // kept alive. shared_from_this needs the page to be owned by a shared_ptr, as the factory
    // ensures.
    std::weak_ptr<XJMedicalIDViewController> weak = std::static_pointer_cast<XJMedicalIDViewController>(shared_from_this());
    XJUpdateMedicalIDData(healthStore_, medicalID_, [weak](bool, KQErrorRef) {
        // The delegate is called from the main queue, whichever thread the update completes on.
        // The page is locked only there, so one released in the meantime is skipped.
        KQQueue::main()->async([weak] {
            auto self = weak.lock();
            if (!self) return;
            if (auto d = self->delegate()) d->medicalIDViewControllerDidSave(*self);
        });
    });
    return true;
}

bool XJMedicalIDViewController::_userDelete() {
    // Deleting is refused unless the page shows its delete button. The stored data is not touched
    // here; the delegate is only told of the choice.
    if (!showsDeleteButton_) return false;
    if (auto d = delegate()) d->medicalIDViewControllerDidDelete(*this);
    return true;
}

void XJMedicalIDViewController::_userFinish() {
    if (auto d = delegate()) d->medicalIDViewControllerDidFinish(*this);
}

// ---- cells

void XJCallToActionTableViewCell::_initCallToAction(std::string reuseIdentifier, const std::string& titleKey, const std::string& buttonKey) {
    _initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, std::move(reuseIdentifier));
    setText(XJHealthFrameworkLocalizedString(titleKey));
    textLabel()->setText(text());
    // Zero lifts the line limit, so long translations wrap; layoutSubviews then measures the
    // height they need.
    textLabel()->setNumberOfLines(0);
    // Only the height of 44 matters later: layoutSubviews reads it back as the button's minimum,
    // while it replaces the width with that of the title.
    actionButton_ = UXButton::initWithFrame({0, 0, 200, 44});
    actionButton_->setTitleForState(XJHealthFrameworkLocalizedString(buttonKey), UXControlState::Normal);
    // In the key colour, so the row reads as a text and a button, not two texts.
    actionButton_->setTitleColorForState(XJHealthKeyColor(), UXControlState::Normal);
    contentView()->addSubview(actionButton_);
}

void XJCallToActionTableViewCell::layoutSubviews() {
    // The base layout must come first, since the label's left edge and width are taken from its
    // result.
    UXTableViewCell::layoutSubviews();
    auto label = textLabel();
    const GRRect content = contentView()->bounds();
    constexpr double kVerticalMargin = 11, kGap = 8;
    const GRRect given = label->frame();
    const double textHeight = label->sizeThatFits({given.width(), 0}).height;
    // As wide as its title, so the title starts where the text does.
    const GRSize button = actionButton_->titleLabel()->sizeThatFits({given.width(), 0});
    // A title 20 high still gets a button 44 high. The height is written back to the frame below,
    // so later layouts never go under it.
    const double buttonHeight = std::max(button.height, actionButton_->frame().height());
    const double block = textHeight + kGap + buttonHeight;
    // Centres the text and button as one block, but never closer to the top than the margin. With
    // content 120 high and text 40 high, the block is 40 + 8 + 44 = 92, top is 14 and the button
    // starts at 62. With content 100 high, centring would give 4, so 11 is used.
    const double top = std::max(kVerticalMargin, (content.height() - block) / 2);
    label->setFrame({given.x(), top, given.width(), textHeight});
    // A title wider than the text column is cut to that column's width, so the button does not run
    // past the label's right edge.
    actionButton_->setFrame({given.x(), top + textHeight + kGap, std::min(button.width, given.width()), buttonHeight});
}

std::shared_ptr<XJMedicalIDCallToActionTableViewCell> XJMedicalIDCallToActionTableViewCell::init() {
    std::shared_ptr<XJMedicalIDCallToActionTableViewCell> cell(new XJMedicalIDCallToActionTableViewCell());
    cell->_initCallToAction(defaultReuseIdentifier(), "MEDICAL_ID_CALL_TO_ACTION", "CREATE_MEDICAL_ID");
    return cell;
}

std::shared_ptr<XJOrganDonationCallToActionTableViewCell> XJOrganDonationCallToActionTableViewCell::init() {
    std::shared_ptr<XJOrganDonationCallToActionTableViewCell> cell(new XJOrganDonationCallToActionTableViewCell());
    cell->_initCallToAction(defaultReuseIdentifier(), "ORGAN_DONATION_CALL_TO_ACTION", "ORGAN_DONATION_SIGN_UP");
    return cell;
}

std::shared_ptr<XJIDRegisteredReviewCell> XJIDRegisteredReviewCell::init() {
    std::shared_ptr<XJIDRegisteredReviewCell> cell(new XJIDRegisteredReviewCell());
    cell->_initWithStyleReuseIdentifier(UXTableViewCellStyle::Subtitle, defaultReuseIdentifier());
    // The name is read once, when the cell is made. A registrant stored later needs a new cell,
    // and with none stored no text is set.
    if (auto registrant = XJOrganDonationConnectionManager::storedRegistrant())
        cell->setText(registrant->firstName + " " + registrant->lastName);
    return cell;
}

std::shared_ptr<XJOrganDonationRegisteredTableViewCell> XJOrganDonationRegisteredTableViewCell::init() {
    std::shared_ptr<XJOrganDonationRegisteredTableViewCell> cell(new XJOrganDonationRegisteredTableViewCell());
    cell->_initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, defaultReuseIdentifier());
    cell->setText(XJHealthFrameworkLocalizedString("ORGAN_DONATION_REGISTERED"));
    return cell;
}

// ---- organ donation

bool XJOrganDonationConnectionManager::isOrganDonationRegistrationAvailable() {
    std::lock_guard lock(state().mutex);
    return state().available;
}

void XJOrganDonationConnectionManager::refreshAvailabilityWithCompletion(std::function<void(bool)> completion) {
    // The value is taken now and delivered later on the main queue, so the completion always runs
    // asynchronously and does not see a change made in between.
    const bool available = isOrganDonationRegistrationAvailable();
    if (completion) KQQueue::main()->async([completion, available] { completion(available); });
}

std::optional<XJOrganDonationRegistrant> XJOrganDonationConnectionManager::storedRegistrant() {
    auto prefs = KQPreferences::sharedInstance();
    prefs->synchronize(kDomain);
    const KQValue stored = prefs->valueForKey(kDomain, kRegistrantKey);
    // Anything but a dictionary under the key counts as no registrant.
    if (!stored.isDictionary()) return std::nullopt;
    const KQDictionary d = stored.dictionaryValue();
    return XJOrganDonationRegistrant{d.get("firstName").stringValue(), d.get("lastName").stringValue()};
}

void XJOrganDonationConnectionManager::setStoredRegistrant(std::optional<XJOrganDonationRegistrant> registrant) {
    // Without a registrant the value stays default-constructed and replaces what was stored,
    // rather than the call being skipped.
    KQValue value;
    if (registrant) value = KQDictionary{{"firstName", registrant->firstName}, {"lastName", registrant->lastName}};
    KQPreferences::sharedInstance()->setValueForKey(kDomain, kRegistrantKey, value);
}

bool XJOrganDonationConnectionManager::shouldShowStoreDemoOrganDonation() {
    return UXApplication::sharedApplication()->isRunningInStoreDemoMode();
}

// Adds one to the count that informationSiteOpenCount reports; a test reset sets it back to zero.
void XJOrganDonationConnectionManager::openInformationSite() {
    std::lock_guard lock(state().mutex);
    ++state().siteOpens;
}

int64_t XJOrganDonationConnectionManager::informationSiteOpenCount() {
    std::lock_guard lock(state().mutex);
    return state().siteOpens;
}

// Replaces the value taken from the fixture until the next call or test reset.
void XJOrganDonationConnectionManager::_setAvailable(bool available) {
    std::lock_guard lock(state().mutex);
    state().available = available;
}

std::shared_ptr<XJOrganDonationRegisterViewController> XJOrganDonationRegisterViewController::initWithMedicalIDDataCompletion(
    XJMedicalIDDataRef data, std::function<void()> completion) {
    std::shared_ptr<XJOrganDonationRegisterViewController> page(new XJOrganDonationRegisterViewController());
    page->_initWithLayoutNameBundle(std::nullopt, nullptr);
    page->medicalID_ = std::move(data);
    page->completion_ = std::move(completion);
    return page;
}

std::shared_ptr<XJOrganDonationRegisterViewController> XJOrganDonationRegisterViewController::initWithMedicalIDDataCompletionButtonTitleCompletion(
    XJMedicalIDDataRef data, std::string completionButtonTitle, std::function<void()> completion) {
    // Builds on the shorter factory, so setup of the page is kept in one place and only the button
    // title is added here.
    auto page = initWithMedicalIDDataCompletion(std::move(data), std::move(completion));
    page->completionButtonTitle_ = std::move(completionButtonTitle);
    return page;
}

std::shared_ptr<XJOrganDonationAlreadyDonorViewController> XJOrganDonationAlreadyDonorViewController::initWithMedicalIDDataCompletionButtonTitleCompletion(
    XJMedicalIDDataRef data, std::string completionButtonTitle, std::function<void()> completion) {
    std::shared_ptr<XJOrganDonationAlreadyDonorViewController> page(new XJOrganDonationAlreadyDonorViewController());
    page->_initWithLayoutNameBundle(std::nullopt, nullptr);
    page->medicalID_ = std::move(data);
    page->completionButtonTitle_ = std::move(completionButtonTitle);
    page->completion_ = std::move(completion);
    return page;
}

void XJOrganDonationRegisterViewController::_userRegister(XJOrganDonationRegistrant registrant) {
    // Stored before finishing, so a completion that reads the stored registrant finds the new one.
    XJOrganDonationConnectionManager::setStoredRegistrant(std::move(registrant));
    _finish();
}

void XJOrganDonationRegisterViewController::_finish() {
    // Runs once: a second finish of the same page does nothing.
    if (auto completion = std::move(completion_)) {
        // A moved-from std::function has an unspecified value, so it is cleared explicitly. Doing
        // so before the call also means that a completion which finishes the page again finds
        // nothing to run.
        completion_ = nullptr;
        // Runs from the local copy, so the callable stays alive even if the completion releases
        // the page.
        completion();
    }
}
