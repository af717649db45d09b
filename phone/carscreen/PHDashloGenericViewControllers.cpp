/*
 * Gives car-screen controllers their shared behaviour: reacting to the car's telephone buttons,
 * and showing a dark table with a badge and a banner for an empty list. The table asks a filtering
 * data source for its rows, which in turn has the controller as its own source, while delegate
 * calls go straight to the controller. Button events are observed only between viewDidAppear and
 * viewDidDisappear; badge and limited-interface changes are observed from initialisation on, so
 * their handlers must cope with a table that isn't loaded yet. Subclasses supply the rows, the
 * cells and the action for a selected row.
 */
#include "phone/carscreen/PHDashloGenericViewControllers.h"

#include "phone/PHBadge.h"
#include "phone/carscreen/PHDashloHardwareControlsBroadcaster.h"
#include "phone/carscreen/PHDashloUtilities.h"
#include "phone/shared/PHPreferences.h"
#include "platform/stores/telephony/WXCallCenter.h"
#include "platform/stores/telephony/WXTelephonyUtilities.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXTabBarController.h"

KQ_REGISTER_CLASS(PHDashloGenericViewController)
KQ_REGISTER_CLASS(PHDashloGenericTableViewController)

std::shared_ptr<PHDashloGenericViewController> PHDashloGenericViewController::init() {
    auto made = std::shared_ptr<PHDashloGenericViewController>(new PHDashloGenericViewController());
    // Initialisation runs after the shared_ptr has taken ownership, because the steps that
    // register observers need a shared pointer to this object, and shared_from_this() throws
    // inside a constructor.
    made->_initDashloController();
    return made;
}

void PHDashloGenericViewController::_initDashloController() {
    _initWithLayoutNameBundle(std::nullopt, nullptr);
    respondsToEventsWhileInCall_ = true;
}

PHDashloGenericViewController::~PHDashloGenericViewController() {
    auto& center = KQNotificationCenter::defaultCenter();
    // The token can still be set here if the controller goes away without a viewDidDisappear.
    center.removeObserver(hardwareObserver_);
    for (const auto& token : observers_) center.removeObserver(token);
}

void PHDashloGenericViewController::viewDidLoad() {
    UXViewController::viewDidLoad();
    if (PHDashloUtilities::activeInterfaceMechanismIsHardware()) navigationItem()->setHidesBackButtonAnimated(true, false);
}

void PHDashloGenericViewController::viewDidAppear(bool animated) {
    UXViewController::viewDidAppear(animated);
    auto& center = KQNotificationCenter::defaultCenter();
    // Drops an earlier registration first. Two appearances without a disappearance between them
    // would otherwise leave two observers, and one button press would be handled twice.
    center.removeObserver(hardwareObserver_);
    hardwareObserver_ = center.addObserver<PHDashloGenericViewController>(
        std::static_pointer_cast<PHDashloGenericViewController>(shared_from_this()), PHDashloHardwareControlEventNotification,
        nullptr, nullptr, [](PHDashloGenericViewController& self, const KQNotification& n) { self.hardwareControlEventNotification(n); });
}

void PHDashloGenericViewController::viewDidDisappear(bool animated) {
    UXViewController::viewDidDisappear(animated);
    KQNotificationCenter::defaultCenter().removeObserver(hardwareObserver_);
    hardwareObserver_.reset();
}

bool PHDashloGenericViewController::shouldRespondToHardwareControlEvent() {
    const bool noCall = WXCallCenter::sharedInstance()->currentAudioAndVideoCallCount() == 0;
    // With one call running, the first part holds only if respondsToEventsWhileInCall_ is true,
    // which is what initialisation sets; a controller that clears it ignores buttons until the
    // call count is back to 0. The other conditions keep a controller quiet while it is off
    // screen, suspended or covered by one it has presented.
    return (noCall || respondsToEventsWhileInCall_) && isViewLoaded() && viewIsInAppearedState() &&
           !UXApplication::sharedApplication()->isSuspended() && !presentedViewController();
}

std::shared_ptr<PHDashloGenericTableViewController> PHDashloGenericTableViewController::init() {
    auto made = std::shared_ptr<PHDashloGenericTableViewController>(new PHDashloGenericTableViewController());
    made->_initDashloTableController();
    return made;
}

void PHDashloGenericTableViewController::_initDashloTableController() {
    // The base initialiser has to run first; the data source and the observers below build on it.
    _initDashloController();
    mainTableViewDataSource_ = _UXFilteredDataSource::init();
    auto me = self<PHDashloGenericTableViewController>();
    // The controller is the inner source, so the row methods here and in subclasses feed the
    // filter, not the table directly.
    mainTableViewDataSource_->setTableDataSource(std::static_pointer_cast<UXTableViewDataSource>(me));
    mainTableViewDataSource_->setFilterType(filterType());
    dashloExternalDevice_ = MDExternalDevice::currentDashloExternalDevice();
    auto& center = KQNotificationCenter::defaultCenter();
    keep(center.addObserver<PHDashloGenericTableViewController>(
        me, PHRootViewControllerApplicationBadgeChangedNotification, nullptr, nullptr,
        [](PHDashloGenericTableViewController& self, const KQNotification& n) { self.applicationBadgeChangedNotification(n); }));
    // Listens to this one device only. If none is connected at this point, no observer is added,
    // and the filter type stays as it was set above.
    if (dashloExternalDevice_)
        keep(center.addObserver<PHDashloGenericTableViewController>(
            me, MDExternalDeviceLimitedUIChangedNotification, dashloExternalDevice_.get(), nullptr,
            [](PHDashloGenericTableViewController& self, const KQNotification& n) { self.limitedUIChanged(n); }));
}

PHDashloGenericTableViewController::~PHDashloGenericTableViewController() {
    if (mainTableView_) {
        // Others may still hold the table or the data source, so the links back to this controller
        // are cut before it is gone. The table is null if the view was never loaded.
        mainTableView_->setDataSource({});
        mainTableView_->setDelegate({});
    }
    if (mainTableViewDataSource_) mainTableViewDataSource_->setTableDataSource({});
}

void PHDashloGenericTableViewController::applicationBadgeChangedNotification(const KQNotification&) {
    KQLogDefault(PHDefaultLog(), "Dashlo table view controller told about badge changing (%@)", className());
    updateBadgeString();
}

void PHDashloGenericTableViewController::loadView() {
    if (auto navigation = navigationController()) navigation->setNavigationBarHiddenAnimated(true, false);
    // The 50 by 50 frame is only a starting size.
    auto table = UXTableView::initWithFrameStyle({0, 0, 50, 50}, UXTableViewStyle::Plain);
    table->metrics().rowHeight = defaultRowHeight();
    // The car screen is dark: its rows' white texts show on black.
    table->setBackgroundColor(UXColor::blackColor());
    table->setDelegate(std::static_pointer_cast<UXTableViewDelegate>(self<PHDashloGenericTableViewController>()));
    table->setDataSource(std::static_pointer_cast<UXTableViewDataSource>(mainTableViewDataSource_));
    mainTableView_ = table;
    // The table is also the controller's root view, so view() and mainTableView_ are the same
    // object from here on.
    setView(table);
}

void PHDashloGenericTableViewController::viewWillAppear(bool animated) {
    PHDashloGenericViewController::viewWillAppear(animated);
    // With no reload pending, the rows and the selection are left as they are. If the table is
    // missing, the flag stays set and the reload waits for a later appearance.
    if (!reloadOnAppear_ || !mainTableView_) return;
    mainTableView_->reloadData();
    reloadOnAppear_ = false;
    if (auto selected = mainTableView_->indexPathForSelectedRow()) mainTableView_->deselectRowAtIndexPathAnimated(*selected, false);
}

void PHDashloGenericTableViewController::programmaticallySelectRowAtIndexPath(UXIndexPath path) {
    // Subclasses override this to act on the row; here a telephone button press ends in a log
    // line.
    KQLogDefault(PHDefaultLog(), "PHDashloGenericTableViewController: programmaticallySelectRowAtIndexPath:%@", PHDashloIndexPathDescription(path));
}

// With 0 rows the table has no reason to ask for a cell. A subclass that returns more must
// override the cell method too, or it runs into the assertion below.
int64_t PHDashloGenericTableViewController::tableViewNumberOfRowsInSection(UXTableView&, int64_t) { return 0; }

std::shared_ptr<UXTableViewCell> PHDashloGenericTableViewController::tableViewCellForRowAtIndexPath(UXTableView&, UXIndexPath) {
    WXAssertionFailure("-[PHDashloGenericTableViewController tableView:cellForRowAtIndexPath:] must be overridden by subclass");
    return nullptr;
}

void PHDashloGenericTableViewController::hardwareControlEventNotification(const KQNotification& notification) {
    KQLogDefault(PHDefaultLog(), "PHDashloGenericTableViewController received hardware control event notification: %@",
                 KQValue(notification.userInfo).description());
    // The check comes after the log, so ignored events show up in the log as well.
    if (!shouldRespondToHardwareControlEvent()) return;
    const std::string button = notification.userInfo.get(kPHDashloHardwareControlButtonNameKey).stringValue();
    if (button != kPHDashloHardwareControlButtonGreenTelephone && button != kPHDashloHardwareControlButtonWhiteTelephone) return;
    // Uses the highlighted row, where the car's focus is, not the selected one. If several are
    // highlighted only the first counts, and with none the press does nothing.
    auto highlighted = mainTableView_ ? mainTableView_->_indexPathsForHighlightedRows() : std::vector<UXIndexPath>{};
    if (!highlighted.empty()) programmaticallySelectRowAtIndexPath(highlighted.front());
}

void PHDashloGenericTableViewController::setNoContentBannerShown(bool shown) {
    // Repeated calls with the same value change nothing. The texts are read once, when the banner
    // is made, so a changed title shows only after hiding the banner and showing it again.
    if (shown && !noContentBannerView_) {
        auto banner = PHDashloNoContentBannerView::init();
        noContentBannerView_ = banner;
        banner->setTitleString(titleForNoContentBanner());
        banner->setSubtitleString(subtitleForNoContentBanner());
        auto& table = mainTableView_ ? mainTableView_ : view();
        banner->setFrame(table->bounds());
        // Flexible width and height let the banner follow later size changes, as its frame is set
        // just once.
        banner->setAutoresizingMask(UXViewAutoresizing(uint64_t(UXViewAutoresizing::FlexibleWidth) | uint64_t(UXViewAutoresizing::FlexibleHeight)));
        view()->addSubview(banner);
        if (mainTableView_) {
            mainTableView_->metrics().separatorStyle = 0;
            mainTableView_->setScrollEnabled(false);
        }
    } else if (!shown && noContentBannerView_) {
        // Resetting the pointer is what allows the next call with true to build a new banner.
        // Separators and scrolling go back to the values a filled list uses.
        noContentBannerView_->removeFromSuperview();
        noContentBannerView_.reset();
        if (mainTableView_) {
            mainTableView_->metrics().separatorStyle = 1;
            mainTableView_->setScrollEnabled(true);
        }
    }
}

void PHDashloGenericTableViewController::updateBadgeString() {
    auto badge = badgeString();
    KQLogDefault(PHDefaultLog(), "Setting tab bar badge to %@ for %@", badge.value_or("(null)"), className());
    // Passes on the optional itself, so no badge stays distinct from an empty text; "(null)" is
    // only for the log.
    tabBarItem()->setBadgeValue(badge);
}

void PHDashloGenericTableViewController::dashloInCallViewControllerAppearedNotification(const KQNotification&) {
    if (!mainTableView_) return;
    // Clears the selection at once, without the reload that viewWillAppear waits for.
    if (auto selected = mainTableView_->indexPathForSelectedRow()) mainTableView_->deselectRowAtIndexPathAnimated(*selected, false);
}

int64_t PHDashloGenericTableViewController::filterType() {
    auto device = MDExternalDevice::currentDashloExternalDevice();
    // No device counts as unlimited: the result is 1 only for a connected device with a limited
    // interface, otherwise 0. The device is looked up afresh on each call.
    return device && device->limitedUI() ? 1 : 0;
}

void PHDashloGenericTableViewController::limitedUIChanged(const KQNotification&) {
    auto me = self<PHDashloGenericTableViewController>();
    // The block holds a shared pointer, so the controller lives until it has run. The filter type
    // is set before the reload, since the reload asks for row counts through the filter.
    WXGuaranteeExecutionOnMainThreadAsync([me] {
        me->mainTableViewDataSource_->setFilterType(filterType());
        if (me->mainTableView_) me->mainTableView_->reloadData();
    });
}

bool PHDashloGenericTableViewController::_viewControllerWasSelected() {
    // The base method is called in both cases for its effects, but its result counts only when
    // there is no table. Otherwise the caller learns whether a row could be highlighted.
    const bool base = PHDashloGenericViewController::_viewControllerWasSelected();
    if (mainTableView_) return mainTableView_->_highlightFirstVisibleRowIfAppropriate();
    return base;
}

std::vector<std::shared_ptr<UXResponder>> PHDashloGenericTableViewController::preferredFocusEnvironments() {
    // Sends focus to the table, so the car's controls start in the list; before the view is loaded
    // the base class decides.
    if (mainTableView_) return {mainTableView_};
    return PHDashloGenericViewController::preferredFocusEnvironments();
}
