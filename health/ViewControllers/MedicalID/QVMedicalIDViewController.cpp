/*
 * Runs the Medical ID screen, which shows a table with an offer to create a card while there is
 * none, and pushes a viewer page over itself once there is one. Loads go through one method that
 * either fetches or handles the held data again, and the result decides between table and viewer.
 * A card being created lives only in memory, marked by medicalIDIsNew_, until its editor ends or a
 * fetch returns data. A change notification marks the held data as stale and loads again. State is
 * changed on the main queue, to which fetch answers are sent first.
 */
#include "health/ViewControllers/MedicalID/QVMedicalIDViewController.h"

#include "health/QVProfile.h"
#include "health/Utilities/QVUtilities.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/healthinterface/XJHealthInterfaceColors.h"
#include "platform/notify/KQKelpra.h"
#include "platform/stores/contacts/PCContactStore.h"
#include "platform/stores/health/XJLogs.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXTabBarController.h"

KQ_REGISTER_CLASS(QVMedicalIDViewController)

namespace {

using Self = QVMedicalIDViewController;

UXImageRef tabImage() { return UXImage::imageNamedInBundleScale("medical_ID", nullptr, 2); }

// What a new Medical ID takes from the own card: the name and a whole birthday.
void loadFromContact(_XJMedicalIDData& data, const PCContactRef& card) {
    // The caller passes a null card when none was found or the lookup failed; the data then stays
    // as it is.
    if (!card) return;
    std::string name = card->givenName().value_or("");
    const std::string family = card->familyName().value_or("");
    // The space is added only between two names: given "A" and family "B" make "A B", while a
    // family name alone gives "B" with no leading space.
    if (!family.empty()) name += (name.empty() ? "" : " ") + family;
    if (!name.empty() && !data.name) data.name = name;
    // A birthday stored without its year is skipped, and a birthdate already in the data is not
    // replaced.
    if (const auto& b = card->birthday(); b && b->year && b->month && b->day && !data.birthdate)
        data.birthdate = XJDateComponents{*b->year, *b->month, *b->day};
}

}  // namespace

// The profile must not be null: the load started below uses it unchecked.
std::shared_ptr<Self> Self::initWithProfile(std::shared_ptr<QVProfile> profile) {
    std::shared_ptr<Self> screen(new Self());
    screen->_initWithStyle(UXTableViewStyle::Plain);
    screen->profile_ = std::move(profile);
    const std::string title = QVLocalizedString("MEDICAL_ID");
    screen->navigationItem()->setTitle(title);
    screen->setTabBarItem(UXTabBarItem::initWithTitleImage(title, tabImage()));
    // The first fetch starts before the view exists. An answer that comes that early is only
    // stored, and the load in viewDidLoad then shows it; if no card was found, that load asks
    // again.
    screen->_loadMedicalIDDataIfNecessaryWithCompletion(nullptr);
    return screen;
}

Self::~QVMedicalIDViewController() {
    // The token is made in viewDidLoad, so a screen whose view never loaded has nothing to cancel.
    if (medicalIDChangedToken_ != KQKelpra::kInvalidToken) KQKelpra::cancel(medicalIDChangedToken_);
}

void Self::viewDidLoad() {
    XJTableViewController::viewDidLoad();
    view()->setTintColor(XJHealthKeyColor());
    auto table = tableView();
    table->metrics().automaticRowHeight = true;
    table->metrics().estimatedRowHeight = 240;
    table->setBackgroundColor(UXColor::whiteColor());
    table->metrics().separatorStyle = 0;
    _loadMedicalIDDataIfNecessaryWithCompletion(nullptr);
    std::weak_ptr<Self> weak = _self();
    // Delivered on the main queue, like the fetch answers, so the flags need no lock. The weak
    // reference keeps the registration from holding the screen alive.
    medicalIDChangedToken_ = KQKelpra::registerDispatch(kXJMedicalIDDidChangeNotification, KQQueue::main(), [weak](int) {
        auto self = weak.lock();
        if (!self) return;
        // Set before the load, which would otherwise reuse the held data. If a fetch is already
        // running the load returns at once, and the mark stays for the next call.
        self->shouldReloadMedicalIDData_ = true;
        self->_loadMedicalIDDataIfNecessaryWithCompletion(nullptr);
    });
}

void Self::viewWillAppear(bool animated) {
    XJTableViewController::viewWillAppear(animated);
    lastContentSizeCategory_ = UXApplication::sharedApplication()->preferredContentSizeCategory();
    // Repeated at each appearance, because a donor registration may have been stored or removed
    // since the last one.
    updateNavigationbar();
    _loadMedicalIDDataIfNecessaryWithCompletion(nullptr);
}

void Self::viewDidAppear(bool animated) {
    XJTableViewController::viewDidAppear(animated);
    _updateActivityForViewDidAppear();
    // Checked only now, when the screen is back in sight and it can be seen whether the editor is
    // still presented.
    _assertViewStateWhenViewDidAppear();
}

void Self::traitCollectionDidChange(const UXTraitCollection& previous) {
    XJTableViewController::traitCollectionDidChange(previous);
    // Other trait changes also arrive here; only a new text size makes the rows need a reload. The
    // new size is stored next, so that the following change is compared with it.
    if (!UXContentSizeCategoryDidChange(lastContentSizeCategory_)) return;
    lastContentSizeCategory_ = UXApplication::sharedApplication()->preferredContentSizeCategory();
    if (isViewLoaded()) tableView()->reloadData();
}

void Self::_updateActivityForViewDidAppear() {
    profile_->userActivityManager()->changeActivityForResponderActivityDictionaryTitleKeywords(_self(), std::nullopt,
                                                                                               navigationItem()->title(), std::nullopt);
}

std::shared_ptr<QVUserActivityResponder> Self::applyTransitionActivity(const KQDictionary&) { return _self(); }

void Self::updateNavigationbar() {
    if (!XJOrganDonationConnectionManager::storedRegistrant()) {
        // Removes a button left from an earlier call, when a registrant was still stored.
        navigationItem()->setRightBarButtonItemAnimated(nullptr, false);
        return;
    }
    std::weak_ptr<Self> weak = _self();
    navigationItem()->setRightBarButtonItemAnimated(
        UXBarButtonItem::initWithBarButtonSystemItemAction(UXBarButtonSystemItem::Edit,
                                                          [weak](UXBarButtonItem&) {
                                                              // The Edit button concerns the donor registration,
                                                              // not the card: it opens the same page as the
                                                              // sign-up cell.
                                                              if (auto self = weak.lock()) self->_organDonationSignupButtonTapped();
                                                          }),
        false);
}

// ---- loading

void Self::_loadMedicalIDDataIfNecessaryWithCompletion(std::function<void(XJMedicalIDDataRef)> completion) {
    // One fetch at a time. A call made meanwhile returns at once, and its completion is not
    // called.
    if (loadingMedicalID_) return;
    if (!medicalIDData_ || shouldReloadMedicalIDData_) {
        loadingMedicalID_ = true;
        // The mark is spent by this fetch; only a later change asks again.
        shouldReloadMedicalIDData_ = false;
        // Empties the table, since numberOfSectionsInTableView answers 0 while loadingMedicalID_
        // is set. The flag therefore has to be set first.
        if (isViewLoaded()) tableView()->reloadData();
        std::weak_ptr<Self> weak = _self();
        XJFetchMedicalIDData(profile_->healthStore(), [weak, completion](XJMedicalIDDataRef data, KQErrorRef) {
            KQQueue::main()->async([weak, completion, data] {
                auto self = weak.lock();
                if (!self) return;
                // Handled before the completion runs, so the completion finds the screen's state
                // already updated.
                self->_handleFetchedMedicalIDData(data);
                if (completion) completion(data);
            });
        });
        return;
    }
    // A new card is not stored yet: handled again it would pass for a stored one (and the screen comes into
    // sight again as its full-screen editor goes), so it stays with its editor until that ends.
    if (!currentMedicalIDViewController() && !medicalIDIsNew_) {
        // No fetch is needed: handling the held data again pushes the viewer if it is not there
        // yet, for example when the view has loaded after the answer came.
        _handleFetchedMedicalIDData(medicalIDData_);
        if (completion) completion(medicalIDData_);
    }
}

void Self::_handleFetchedMedicalIDData(XJMedicalIDDataRef data) {
    // Cleared before any return below; left set, it would keep the table empty and block later
    // loads.
    loadingMedicalID_ = false;
    // A new card being made here is kept until its editor ends.
    if (!data && medicalIDIsNew_) return;
    medicalIDData_ = std::move(data);
    // Data from a fetch counts as stored, so pages made from now on get a delete button and a
    // cancel no longer discards the card.
    if (medicalIDData_) medicalIDIsNew_ = false;
    if (!isViewLoaded()) return;
    if (medicalIDData_) {
        _showMedicalIDView();
        return;
    }
    // With no card left, a viewer still on the stack is taken away, and the reload brings back the
    // offer to create one.
    if (auto navigation = navigationController()) navigation->popToRootViewControllerAnimated(false);
    tableView()->reloadData();
}

// ---- table

bool Self::_showsRegisteredDonor() const {
    return XJOrganDonationConnectionManager::storedRegistrant() || XJOrganDonationConnectionManager::shouldShowStoreDemoOrganDonation();
}

int64_t Self::numberOfSectionsInTableView(UXTableView&) {
    if (loadingMedicalID_) return 0;
    // Section 0 is the Medical ID offer; section 1, for organ donation, exists only where
    // registration is available.
    return XJOrganDonationConnectionManager::isOrganDonationRegistrationAvailable() ? 2 : 1;
}

int64_t Self::tableViewNumberOfRowsInSection(UXTableView&, int64_t section) {
    // A registered donor has two rows, the review cell and the registered cell; otherwise there is
    // one sign-up row. The cell method below must keep to the same split.
    if (section == 1) return _showsRegisteredDonor() ? 2 : 1;
    return 1;
}

std::shared_ptr<UXTableViewCell> Self::tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    std::weak_ptr<Self> weak = _self();
    if (path.section == 0) {
        auto cell = kq::as<XJMedicalIDCallToActionTableViewCell>(table.dequeueReusableCellWithIdentifier(
            XJMedicalIDCallToActionTableViewCell::defaultReuseIdentifier()));
        if (!cell) cell = XJMedicalIDCallToActionTableViewCell::init();
        // A reused cell still carries the action from its last use. Without the removal one tap
        // would run it twice.
        cell->actionButton()->removeActionsForControlEvents(UXControlEvents::TouchUpInside);
        // The table holds the cell and the screen holds the table, so a strong capture of the
        // screen here would close a reference cycle.
        cell->actionButton()->addActionForControlEvents(
            [weak](UXControl&) {
                if (auto self = weak.lock()) self->_createMedicalIDTapped();
            },
            UXControlEvents::TouchUpInside);
        return cell;
    }
    if (!_showsRegisteredDonor()) {
        auto cell = kq::as<XJOrganDonationCallToActionTableViewCell>(table.dequeueReusableCellWithIdentifier(
            XJOrganDonationCallToActionTableViewCell::defaultReuseIdentifier()));
        if (!cell) cell = XJOrganDonationCallToActionTableViewCell::init();
        cell->actionButton()->removeActionsForControlEvents(UXControlEvents::TouchUpInside);
        cell->actionButton()->addActionForControlEvents(
            [weak](UXControl&) {
                if (auto self = weak.lock()) self->_organDonationSignupButtonTapped();
            },
            UXControlEvents::TouchUpInside);
        return cell;
    }
    if (path.row == 0) {
        auto cell = kq::as<XJIDRegisteredReviewCell>(table.dequeueReusableCellWithIdentifier(XJIDRegisteredReviewCell::defaultReuseIdentifier()));
        if (!cell) cell = XJIDRegisteredReviewCell::init();
        cell->setSectionLocation(2);
        cell->setSeparatorStyle(1);
        return cell;
    }
    auto cell = kq::as<XJOrganDonationRegisteredTableViewCell>(
        table.dequeueReusableCellWithIdentifier(XJOrganDonationRegisteredTableViewCell::defaultReuseIdentifier()));
    return cell ? cell : XJOrganDonationRegisteredTableViewCell::init();
}

// ---- creating, editing, viewing

std::shared_ptr<XJMedicalIDViewController> Self::medicalIDViewControllerInEditMode(bool inEditMode) {
    auto page = XJMedicalIDViewController::initInEditModeInBuddyOrganDonationSignupAvailable(inEditMode, false, true);
    page->setHealthStore(profile_->healthStore());
    page->setDelegate(_self());
    // Only a stored card can be deleted, so medicalIDIsNew_ must have its final value before a
    // page is made.
    page->setShowsDeleteButton(!medicalIDIsNew_);
    return page;
}

XJMedicalIDDataRef Self::_createMedicalIDDataFromMeCardAndSalvex() {
    auto data = XJCreateMedicalIDDataFromStore(profile_->healthStore());
    // With a stored registrant, an isOrganDonor of 0 becomes 2; any other value is kept.
    if (XJOrganDonationConnectionManager::storedRegistrant() && data->isOrganDonor == 0) data->isOrganDonor = 2;
    auto store = PCContactStore::init();
    KQErrorRef error;
    PCContactRef card;
    if (auto identifier = store->meContactIdentifier(&error))
        card = store->unifiedContactWithIdentifierKeysToFetchError(*identifier, {PCContactGivenNameKey, PCContactFamilyNameKey, PCContactBirthdayKey},
                                                                   &error);
    // A failed lookup is only logged. The card stays null, and creation goes on without name and
    // birthday from the contact.
    if (!card && error) KQLogDefault(XJLogMedicalID(), "Error getting Me card: %{public}@", error);
    loadFromContact(*data, card);
    return data;
}

void Self::_createMedicalIDTapped() {
    // Data already held is edited as it is, not built anew. For a new card the mark is set before
    // the editor is made, which hides the delete button.
    if (!medicalIDData_) {
        medicalIDData_ = _createMedicalIDDataFromMeCardAndSalvex();
        medicalIDIsNew_ = true;
    }
    _showMedicalIDEditor();
}

void Self::_showMedicalIDEditor() {
    auto page = medicalIDViewControllerInEditMode(true);
    page->setMedicalID(medicalIDData_ ? medicalIDData_ : _XJMedicalIDData::init());
    // Kept so that later steps can tell, by comparing it with presentedViewController(), whether
    // this editor is what is on screen.
    medicalIDEditor_ = XJNavigationController::initWithRootViewController(page);
    presentViewControllerAnimatedCompletion(medicalIDEditor_, true, nullptr);
}

void Self::_showMedicalIDView() {
    // A card that arrives while the editor is up, for instance after a save, closes the editor
    // before the viewer is shown.
    if (medicalIDEditor_ && presentedViewController() == medicalIDEditor_) _dismissMedicalIDEditor();
    // One viewer at most: nothing is made if one is set already or is waiting for a transition to
    // end.
    if (currentMedicalIDViewController() || pushPending_) return;
    auto viewer = medicalIDViewControllerInEditMode(false);
    viewer->setAllowsEditing(true);
    viewer->setShowsHints(true);
    viewer->setMedicalID(medicalIDData_);
    viewer->setTitle(navigationItem()->title());
    viewer->setTabImage(tabImage());
    // The viewer stands in for this screen, so it offers no way back to the table beneath it.
    viewer->navigationItem()->setHidesBackButtonAnimated(true, false);
    auto navigation = navigationController();
    if (!navigation) return;
    if (auto coordinator = navigation->transitionCoordinator()) {
        // Pushing waits for the running transition. If a second answer comes meanwhile, the flag
        // makes that call return above, and a single viewer is pushed.
        pushPending_ = true;
        std::weak_ptr<Self> weak = _self();
        coordinator->animateAlongsideTransitionCompletion(nullptr, [weak, viewer](const UXViewControllerTransitionCoordinator&) {
            auto self = weak.lock();
            if (!self) return;
            self->pushPending_ = false;
            self->_pushAndSetCurrentMedicalIDViewController(viewer);
        });
        return;
    }
    _pushAndSetCurrentMedicalIDViewController(viewer);
}

void Self::_pushAndSetCurrentMedicalIDViewController(const std::shared_ptr<XJMedicalIDViewController>& viewer) {
    // Checked again because a delayed push runs later than the check in _showMedicalIDView, and a
    // viewer may have been set in between.
    if (currentMedicalIDViewController()) return;
    auto navigation = navigationController();
    if (!navigation) return;
    navigation->pushViewControllerAnimated(viewer, false);
    currentMedicalIDViewController_ = viewer;
}

void Self::_dismissMedicalIDEditor() {
    // Does nothing unless the editor is what is presented, so the delegate methods can call it for
    // the pushed viewer as well, which shares this delegate.
    if (!medicalIDEditor_ || presentedViewController() != medicalIDEditor_) return;
    dismissViewControllerAnimatedCompletion(true, nullptr);
    medicalIDEditor_.reset();
}

void Self::medicalIDViewControllerDidCancel(XJMedicalIDViewController&) {
    // Cancelling a new card throws it away and brings back the offer to create one; cancelling
    // changes to a stored card leaves the held data alone.
    if (medicalIDIsNew_) {
        medicalIDData_.reset();
        medicalIDIsNew_ = false;
        if (isViewLoaded()) tableView()->reloadData();
    }
    _dismissMedicalIDEditor();
}

// medicalIDIsNew_ is not cleared here but when a fetch returns the card. Until then the loads made
// on reappearing do not take the unsaved copy for a stored one.
void Self::medicalIDViewControllerDidSave(XJMedicalIDViewController&) { _dismissMedicalIDEditor(); }

void Self::medicalIDViewControllerDidDelete(XJMedicalIDViewController&) {
    // The held copy is dropped at once, without waiting for the store to finish the deletion.
    medicalIDData_.reset();
    medicalIDIsNew_ = false;
    XJDeleteMedicalIDData(profile_->healthStore(), nullptr);
    _dismissMedicalIDEditor();
}

void Self::_assertViewStateWhenViewDidAppear() {
    // Reaches the lines below only if the editor disappeared without a delegate method having
    // closed it. That counts as a cancel, so a new card is discarded.
    if (!medicalIDEditor_ || presentedViewController() == medicalIDEditor_) return;
    medicalIDEditor_.reset();
    if (medicalIDIsNew_) {
        medicalIDData_.reset();
        medicalIDIsNew_ = false;
        if (isViewLoaded()) tableView()->reloadData();
    }
}

void Self::_organDonationSignupButtonTapped() {
    std::weak_ptr<Self> weak = _self();
    auto page = XJOrganDonationRegisterViewController::initWithMedicalIDDataCompletion(medicalIDData_, [weak] {
        auto self = weak.lock();
        if (!self) return;
        // Sets no reload mark: with a stored card held this only makes sure the viewer is there,
        // and without a card it fetches.
        self->_loadMedicalIDDataIfNecessaryWithCompletion(nullptr);
        self->dismissViewControllerAnimatedCompletion(true, nullptr);
    });
    presentViewControllerAnimatedCompletion(XJNavigationController::initWithRootViewController(page), true, nullptr);
}
