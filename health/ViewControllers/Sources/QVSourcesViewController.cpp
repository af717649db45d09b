/*
 * Runs the Sources page, which hosts two table sections and reloads them when the store announces
 * a change to its source list. viewDidLoad registers for that announcement on the main queue; the
 * handler calls reloadSectionData, which asks the sections that implement QVSourceTableViewSection
 * to reload and then reloads the table. The registration token is kept so that the destructor can
 * cancel it. Appearing also reports the page to the profile's user activity manager.
 */
#include "health/ViewControllers/Sources/QVSourcesViewController.h"

#include "health/QVProfile.h"
#include "health/Utilities/QVUtilities.h"
#include "health/ViewControllers/Sources/QVAppSourcesListTableViewSection.h"
#include "health/ViewControllers/Sources/QVDeviceSourcesListTableViewSection.h"
#include "health/Views/TableView Cells/QVSpinnerTableViewCell.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/log/KQLog.h"
#include "platform/notify/KQKelpra.h"
#include "platform/stores/health/XJLogs.h"
#include "platform/stores/health/XJSource.h"
#include "platform/ui/UXGraphics.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXTabBarController.h"

KQ_REGISTER_CLASS(QVSourcesViewController)

std::shared_ptr<QVSourcesViewController> QVSourcesViewController::initWithProfile(std::shared_ptr<QVProfile> profile) {
    std::shared_ptr<QVSourcesViewController> page(new QVSourcesViewController());
    page->_initWithStyleProfile(UXTableViewStyle::Grouped, std::move(profile));
    const std::string title = QVLocalizedString("SOURCES");
    page->navigationItem()->setTitle(title);
    page->setTabBarItem(UXTabBarItem::initWithTitleImage(title, UXImage::imageNamedInBundleScale("sources", nullptr, 2)));
    // The page may be destroyed without its view ever loading, so the token starts out invalid and
    // the destructor then has nothing to cancel.
    page->sourceListUpdateToken_ = KQKelpra::kInvalidToken;
    return page;
}

QVSourcesViewController::~QVSourcesViewController() {
    if (sourceListUpdateToken_ != KQKelpra::kInvalidToken) KQKelpra::cancel(sourceListUpdateToken_);
}

std::vector<const KQClass*> QVSourcesViewController::tableViewSectionClasses() const {
    return {QVAppSourcesListTableViewSection::kqClass(), QVDeviceSourcesListTableViewSection::kqClass()};
}

void QVSourcesViewController::viewDidLoad() {
    QVHealthTableViewController::viewDidLoad();
    // The factory lets the table build a spinner cell when a dequeue with this identifier finds
    // none to reuse.
    tableView()->registerCellFactoryForCellReuseIdentifier(
        [](const std::string& identifier) { return QVSpinnerTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, identifier); },
        QVSpinnerTableViewCell::defaultReuseIdentifier());
    _registerForSourceChangeNotifications();
}

void QVSourcesViewController::_registerForSourceChangeNotifications() {
    std::weak_ptr<QVSourcesViewController> weak = _self();
    // The handler holds the page weakly; a strong pointer here would keep the page alive, and its
    // destructor, which cancels the registration, would not run.
    const int token = KQKelpra::registerDispatch(kXJSourceListDidChangeNotification, KQQueue::main(), [weak](int) {
        if (auto page = weak.lock()) page->reloadSectionData();
    });
    // A failed registration is logged and leaves the page usable, without automatic refresh.
    if (token == KQKelpra::kInvalidToken) {
        KQLogError(XJLogDefault(), "Failed to register for %s", kXJSourceListDidChangeNotification);
        sourceListUpdateToken_ = KQKelpra::kInvalidToken;
        return;
    }
    sourceListUpdateToken_ = token;
}

void QVSourcesViewController::reloadSectionData() {
    // There may be no sections yet; the table is reloaded all the same. The cast picks out the
    // sections that can refetch sources.
    if (const auto& sections = tableSections())
        for (const auto& section : *sections)
            if (auto source = std::dynamic_pointer_cast<QVSourceTableViewSection>(section)) source->reloadSources();
    tableView()->reloadData();
}

void QVSourcesViewController::viewDidAppear(bool animated) {
    _updateActivityForViewDidAppear();
    QVHealthTableViewController::viewDidAppear(animated);
}

void QVSourcesViewController::_updateActivityForViewDidAppear() {
    // Without a profile there is no activity manager to tell.
    if (!profile()) return;
    profile()->userActivityManager()->changeActivityForResponderActivityDictionaryTitleKeywords(_self(), std::nullopt, navigationItem()->title(),
                                                                                                std::nullopt);
}

std::shared_ptr<QVUserActivityResponder> QVSourcesViewController::applyTransitionActivity(const KQDictionary&) { return _self(); }

void QVSourcesViewController::pushViewController(const std::shared_ptr<UXViewController>& controller) {
    // The display mode is set before the push, so the pushed page opens with it.
    if (controller) controller->navigationItem()->setLargeTitleDisplayMode(2);
    QVHealthTableViewController::pushViewController(controller);
}
