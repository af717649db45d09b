/*
 * Asks the user about sharing data in two ways: an alert for diagnostics and a full opt-in page
 * for health records. The alert writes its answer through the device management connection, while
 * the page stores a status number in the profile's health store. While an alert is on screen it is
 * recorded in shared state, and sheets presented through the helper here wait in a list until it
 * has disappeared. The opt-in page builds its views in loadView, wires the table in viewDidLoad
 * and fills the rows at each appearance, an order the later steps rely on.
 */
#include "health/ViewControllers/DataCollection/QVDataCollectionOptIns.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "health/QVProfile.h"
#include "health/Utilities/QVUtilities.h"
#include "health/Views/Clinical/QVClinicalOnboardingViews.h"
#include "platform/device/KQHealthDataSubmission.h"
#include "platform/core/KQShared.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/healthinterface/XJPathmateViews.h"
#include "platform/kits/healthinterface/XJHealthInterfaceColors.h"
#include "platform/kits/healthinterface/XJHealthInterfaceStrings.h"
#include "platform/kits/healthinterface/XJPrivacySheetViewController.h"
#include "platform/stores/health/XJLogs.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXAttributedString.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXGraphics.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXTextView.h"

KQ_REGISTER_CLASS(QVFitnessDiagnosticsRequestViewController)
KQ_REGISTER_CLASS(QVImprovementDataCollectionOptInViewControllerLinkCell)
KQ_REGISTER_CLASS(QVImprovementDataCollectionAboutPrivacyViewController)
KQ_REGISTER_CLASS(QVImprovementDataCollectionOptInViewController)

namespace {

// Null when the application has no window yet, or when the first window has no root. The empty
// test has to come first, since front() on an empty vector is undefined.
std::shared_ptr<UXViewController> firstWindowRoot() {
    auto windows = UXApplication::sharedApplication()->windows();
    return windows.empty() ? nullptr : windows.front()->rootViewController();
}

}  // namespace

// ---- the diagnostics request

std::shared_ptr<QVFitnessDiagnosticsRequestViewController> QVFitnessDiagnosticsRequestViewController::fitnessDiagnosticsRequestViewController() {
    // A shared_ptr owns the object before the init call runs, so shared_from_this already works in
    // whatever that call reaches. The other factories here follow the same two steps.
    std::shared_ptr<QVFitnessDiagnosticsRequestViewController> request(new QVFitnessDiagnosticsRequestViewController());
    request->_initWithTitleMessagePreferredStyle(QVLocalizedString("DATA_COLLECTION_TITLE"), QVLocalizedString("DATA_COLLECTION_MESSAGE_SEED"),
                                                 UXAlertControllerStyle::Alert);
    return request;
}

// True just while the question is both permitted and open. Demo mode and a device that does not
// allow diagnostic submission rule it out before the stored choice is read. A recorded yes or no
// differs from NotSet, so either answer ends the asking.
bool QVFitnessDiagnosticsRequestViewController::needsRequestedPermission() {
    if (UXApplication::sharedApplication()->isRunningInStoreDemoMode()) return false;
    auto connection = KQDeviceManagement::sharedConnection();
    if (!connection->isDiagnosticSubmissionAllowed()) return false;
    return KQHealthDataSubmissionChoice(*connection) == KQRestrictionValue::NotSet;
}

void QVFitnessDiagnosticsRequestViewController::viewDidLoad() {
    UXAlertController::viewDidLoad();
    // Guards against adding the buttons twice: a second load would otherwise leave six actions
    // instead of three.
    if (!actions().empty()) return;
    // The alert owns its actions, so a handler holding the alert strongly would form a cycle and
    // neither would be freed. The first two handlers need no page at all, as they write to the
    // shared connection.
    std::weak_ptr<QVFitnessDiagnosticsRequestViewController> weak =
        std::static_pointer_cast<QVFitnessDiagnosticsRequestViewController>(shared_from_this());
    addAction(UXAlertAction::actionWithTitleStyleHandler(QVLocalizedString("DATA_COLLECTION_ENABLE"), UXAlertActionStyle::Default,
                                                         [](UXAlertAction&) {
                                                             KQSetHealthDataSubmissionAllowed(*KQDeviceManagement::sharedConnection(), true);
                                                         }));
    addAction(UXAlertAction::actionWithTitleStyleHandler(QVLocalizedString("DATA_COLLECTION_DISABLE"), UXAlertActionStyle::Default,
                                                         [](UXAlertAction&) {
                                                             KQSetHealthDataSubmissionAllowed(*KQDeviceManagement::sharedConnection(), false);
                                                         }));
    addAction(UXAlertAction::actionWithTitleStyleHandler(QVLocalizedString("DATA_COLLECTION_MORE_INFO_BUTTON"), UXAlertActionStyle::Default,
                                                         [weak](UXAlertAction&) {
                                                             // Records no choice, so the question stays open
                                                             // while the user reads.
                                                             if (auto self = weak.lock()) self->_showDataCollectionAdditionalInfo();
                                                         }));
}

namespace {
// The state shared by all requests. The weak pointer records which request is on screen without
// prolonging its life, and waiting keeps the postponed blocks in the order they arrived.
struct RequestShowing {
    std::weak_ptr<QVFitnessDiagnosticsRequestViewController> shown;
    std::vector<std::function<void()>> waiting;
};
// The reference outlives the temporary shared_ptr it is read from, so it depends on KQShared
// keeping the object. Like the code that uses it, this takes no lock, so calls belong on the main
// queue.
RequestShowing& requestShowing() {
    return *KQShared<RequestShowing>::get([] { return std::make_shared<RequestShowing>(); });
}
}  // namespace

void QVFitnessDiagnosticsRequestViewController::viewWillAppear(bool animated) {
    UXAlertController::viewWillAppear(animated);
    // Set when the request is about to appear, not once it has appeared, so that blocks arriving
    // during the presentation animation are held back too.
    requestShowing().shown = std::static_pointer_cast<QVFitnessDiagnosticsRequestViewController>(shared_from_this());
}

void QVFitnessDiagnosticsRequestViewController::viewDidDisappear(bool animated) {
    UXAlertController::viewDidDisappear(animated);
    // The identity test matters when a newer request has already recorded itself: if A disappears
    // after B has appeared, shown must go on naming B. The exchange empties the list before the
    // loop starts, so each block is queued once and one added later lands in a fresh list.
    auto& showing = requestShowing();
    if (showing.shown.lock().get() == this) showing.shown.reset();
    // After the dismissal that hid it has ended, so what waited may present.
    for (auto& block : std::exchange(showing.waiting, {})) KQQueue::main()->async(std::move(block));
}

// Null when no request is recorded or when the recorded one has been destroyed. The result is a
// strong pointer, so the request stays alive for as long as the caller holds it.
std::shared_ptr<QVFitnessDiagnosticsRequestViewController> QVFitnessDiagnosticsRequestViewController::shownRequest() {
    return requestShowing().shown.lock();
}

// Runs the block at once, inside this call, when no request shows; otherwise the block runs later
// from the main queue. Callers must cope with both timings. With a request on screen, blocks A and
// B are stored in that order and queued in that order when it disappears. An empty function is
// dropped here, because calling one would throw.
void QVFitnessDiagnosticsRequestViewController::performWhenNoRequestShows(std::function<void()> block) {
    if (!block) return;
    if (shownRequest()) return requestShowing().waiting.push_back(std::move(block));
    block();
}

// Presents immediately or after the request has gone, whichever performWhenNoRequestShows decides.
// A null presenter or sheet makes the call do nothing.
void QVPresentViewControllerClearOfTheRequest(const std::shared_ptr<UXViewController>& presenter, std::shared_ptr<UXViewController> sheet,
                                             bool animated) {
    if (!presenter || !sheet) return;
    // The block may wait for long, so it must not keep the presenter alive; if that page has gone
    // by then, nothing is presented. The sheet is held strongly instead, since the waiting block
    // may be its one owner.
    std::weak_ptr<UXViewController> weak = presenter;
    QVFitnessDiagnosticsRequestViewController::performWhenNoRequestShows([weak, sheet = std::move(sheet), animated] {
        if (auto page = weak.lock()) page->presentViewControllerAnimatedCompletion(sheet, animated, nullptr);
    });
}

// Presents from the root of the first window and not from the request itself, which leaves the
// screen with the tapped action. With no root the tap has no further effect.
void QVFitnessDiagnosticsRequestViewController::_showDataCollectionAdditionalInfo() {
    auto root = firstWindowRoot();
    if (!root) return;
    auto sheet = XJPrivacySheetViewController::initWithIdentifier(QVImproveHealthPrivacyIdentifier);
    // The root holds the sheet while presenting it, and the sheet holds its handler, so a strong
    // root in the handler would close a cycle.
    std::weak_ptr<UXViewController> weakRoot = root;
    // The user still has to choose: the request comes back once the sheet is closed.
    sheet->setDismissalHandler([weakRoot] {
        // A new request is built instead of bringing back the old one, so the handler need not
        // keep the old one alive. Its viewDidLoad adds the buttons afresh.
        if (auto presenter = weakRoot.lock())
            presenter->presentViewControllerAnimatedCompletion(fitnessDiagnosticsRequestViewController(), true, nullptr);
    });
    root->presentViewControllerAnimatedCompletion(sheet, true, nullptr);
}

// ---- the link cell and the about-privacy page

std::shared_ptr<QVImprovementDataCollectionOptInViewControllerLinkCell>
QVImprovementDataCollectionOptInViewControllerLinkCell::initWithStyleReuseIdentifier(UXTableViewCellStyle style, std::string reuseIdentifier) {
    std::shared_ptr<QVImprovementDataCollectionOptInViewControllerLinkCell> cell(new QVImprovementDataCollectionOptInViewControllerLinkCell());
    cell->_initWithStyleReuseIdentifier(style, std::move(reuseIdentifier));
    cell->setSelectionStyle(UXTableViewCellSelectionStyle::None);
    cell->linkButton_ = UXButton::initWithFrame({});
    cell->linkButton_->_setButtonType(UXButtonType::System);
    cell->linkButton_->setContentHorizontalAlignment(UXControlContentHorizontalAlignment::Left);
    // Zero means no limit on lines, so a long translated title wraps instead of being cut off.
    cell->linkButton_->titleLabel()->setNumberOfLines(0);
    cell->linkButton_->setTitleForState(XJHealthInterfaceClinicalLocalizedString("IMPROVE_HEALTH_RECORDS_ABOUT_TITLE"), UXControlState::Normal);
    // Without this the button's frame would be turned into constraints of its own, which would
    // conflict with the ones activated below.
    cell->linkButton_->setTranslatesAutoresizingMaskIntoConstraints(false);
    const auto& content = cell->contentView();
    content->addSubview(cell->linkButton_);
    // The trailing constant is negative because offsets count towards the trailing edge, and the
    // button has to end inside the content. The vertical constraints run unbroken from the
    // content's top through the button to its bottom, which lets an automatic row height grow with
    // a wrapped title.
    UXLayoutConstraint::activateConstraints({
        cell->linkButton_->leadingAnchor().constraintEqualToAnchor(content->leadingAnchor(), XJCellXPadding),
        cell->linkButton_->trailingAnchor().constraintEqualToAnchor(content->trailingAnchor(), -XJCellXPadding),
        cell->linkButton_->firstBaselineAnchor().constraintEqualToAnchor(content->topAnchor(), 32),
        content->bottomAnchor().constraintEqualToSystemSpacingBelowAnchorMultiplier(cell->linkButton_->bottomAnchor(), 1),
    });
    return cell;
}

std::shared_ptr<QVImprovementDataCollectionAboutPrivacyViewController> QVImprovementDataCollectionAboutPrivacyViewController::init() {
    std::shared_ptr<QVImprovementDataCollectionAboutPrivacyViewController> page(new QVImprovementDataCollectionAboutPrivacyViewController());
    page->_initWithLayoutNameBundle(std::nullopt, nullptr);
    return page;
}

void QVImprovementDataCollectionAboutPrivacyViewController::viewDidLoad() {
    XJViewController::viewDidLoad();
    navigationItem()->setTitle(XJHealthInterfaceClinicalLocalizedString("IMPROVE_HEALTH_RECORDS_ABOUT_TITLE"));
    auto text = UXTextView::initWithFrame(view()->bounds());
    text->setEditable(false);
    text->setDataDetectorTypes(UXDataDetectorTypes::Link);
    auto body = UXFont::preferredFontForTextStyle(UXFontTextStyleBody);
    UXTextAttributes attributes;
    attributes.font = body;
    text->setAttributedText(UXAttributedString::initWithString(XJHealthInterfaceClinicalLocalizedString("IMPROVE_HEALTH_RECORDS_ABOUT_BODY"), attributes));
    // The vertical inset is one line of body text, so it grows with the user's text size while the
    // sides stay at 10. A line height of 20 gives 20, 10, 20, 10.
    text->setTextContainerInset({body->lineHeight(), 10, body->lineHeight(), 10});
    view()->addSubview(text);
}

void QVImprovementDataCollectionAboutPrivacyViewController::done() {
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

// ---- the opt-in

std::shared_ptr<QVImprovementDataCollectionOptInViewController> QVImprovementDataCollectionOptInViewController::init() {
    std::shared_ptr<QVImprovementDataCollectionOptInViewController> screen(new QVImprovementDataCollectionOptInViewController());
    screen->_initWithLayoutNameBundle(std::nullopt, nullptr);
    return screen;
}

// Creates the table and the footer with its two buttons, so tableView_ exists by the time
// viewDidLoad configures it.
void QVImprovementDataCollectionOptInViewController::loadView() {
    XJViewController::loadView();
    const auto& root = view();
    root->setBackgroundColor(UXColor::whiteColor());
    tableView_ = UXTableView::initWithFrameStyle({}, UXTableViewStyle::Grouped);
    // Rows cannot be selected; the link row still responds, because its button handles the touch
    // itself.
    tableView_->setAllowsSelection(false);
    tableView_->setBackgroundColor(UXColor::whiteColor());
    footerView_ = UXView::initWithFrame({});
    std::weak_ptr<QVImprovementDataCollectionOptInViewController> weak =
        std::static_pointer_cast<QVImprovementDataCollectionOptInViewController>(shared_from_this());
    // Allowing is the primary choice: a rounded rectangle in the key colour; not allowing a plain button.
    auto choice = [&](const char* key, void (QVImprovementDataCollectionOptInViewController::*tapped)(), bool primary) {
        // This helper captures by reference, which is fine as it is called just within loadView.
        // Adding the button to the footer here puts it in the hierarchy before the constraints
        // need it.
        std::shared_ptr<UXButton> button;
        if (primary) {
            button = XJRoundRectButton::multiLineRoundRectButtonWithTintColor(XJHealthKeyColor());
        } else {
            button = UXButton::initWithFrame({});
            button->_setButtonType(UXButtonType::System);
        }
        button->setTitleForState(XJHealthInterfaceClinicalLocalizedString(key), UXControlState::Normal);
        button->setTintColor(XJHealthKeyColor());
        button->setTranslatesAutoresizingMaskIntoConstraints(false);
        // This closure outlives loadView, so it copies the weak page and the member pointer. A
        // strong page would be a cycle through the footer and the button.
        button->addActionForControlEvents(
            [weak, tapped](UXControl&) {
                if (auto self = weak.lock()) ((*self).*tapped)();
            },
            UXControlEvents::TouchUpInside);
        footerView_->addSubview(button);
        return button;
    };
    allowButton_ = choice("IMPROVE_HEALTH_RECORDS_ALLOW", &QVImprovementDataCollectionOptInViewController::allowButtonTapped, true);
    doNotAllowButton_ = choice("IMPROVE_HEALTH_RECORDS_DO_NOT_ALLOW", &QVImprovementDataCollectionOptInViewController::doNotAllowButtonTapped, false);
    tableView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    footerView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Both views have to be under the root before the constraints are activated, since a
    // constraint between views without a common ancestor cannot be installed.
    root->addSubview(tableView_);
    root->addSubview(footerView_);
    const auto& safe = root->safeAreaLayoutGuide();
    // The footer's height follows from its contents and the table takes what remains between the
    // safe area's top and the footer. With an allow button 50 high and a second title on one line,
    // whose first and last baselines coincide, the footer is 24 + 50 + 36 + 24 = 134 high. Longer
    // titles wrap, raise the footer and shrink the table.
    UXLayoutConstraint::activateConstraints({
        tableView_->leadingAnchor().constraintEqualToAnchor(root->leadingAnchor()),
        tableView_->trailingAnchor().constraintEqualToAnchor(root->trailingAnchor()),
        tableView_->topAnchor().constraintEqualToAnchor(safe->topAnchor()),
        footerView_->leadingAnchor().constraintEqualToAnchor(tableView_->leadingAnchor()),
        footerView_->widthAnchor().constraintEqualToAnchor(tableView_->widthAnchor()),
        footerView_->topAnchor().constraintEqualToAnchor(tableView_->bottomAnchor()),
        footerView_->bottomAnchor().constraintEqualToAnchor(safe->bottomAnchor()),
        allowButton_->topAnchor().constraintEqualToAnchor(footerView_->topAnchor(), 24),
        allowButton_->centerXAnchor().constraintEqualToAnchor(footerView_->centerXAnchor()),
        allowButton_->leadingAnchor().constraintEqualToAnchor(footerView_->leadingAnchor(), XJCellXPadding),
        allowButton_->trailingAnchor().constraintEqualToAnchor(footerView_->trailingAnchor(), -XJCellXPadding),
        doNotAllowButton_->firstBaselineAnchor().constraintEqualToAnchor(allowButton_->bottomAnchor(), 36),
        doNotAllowButton_->centerXAnchor().constraintEqualToAnchor(footerView_->centerXAnchor()),
        doNotAllowButton_->leadingAnchor().constraintEqualToAnchor(footerView_->leadingAnchor(), XJCellXPadding),
        doNotAllowButton_->trailingAnchor().constraintEqualToAnchor(footerView_->trailingAnchor(), -XJCellXPadding),
        footerView_->bottomAnchor().constraintEqualToAnchor(doNotAllowButton_->lastBaselineAnchor(), 24),
    });
    // The bar is styled just if the page already sits in a navigation controller when its view
    // loads; embedding it later leaves the bar as it was.
    if (auto navigation = navigationController()) {
        // An empty image hides the bar's shadow.
        navigation->navigationBar()->setShadowImage(UXImage::imageWithOperations({0, 0}, 1, false, {}));
        navigation->navigationBar()->setBarTintColor(UXColor::whiteColor());
    }
}

void QVImprovementDataCollectionOptInViewController::viewDidLoad() {
    XJViewController::viewDidLoad();
    navigationItem()->setHidesBackButtonAnimated(true, false);
    navigationItem()->setLargeTitleDisplayMode(2);
    auto self = std::static_pointer_cast<QVImprovementDataCollectionOptInViewController>(shared_from_this());
    tableView_->setDataSource(self);
    tableView_->setDelegate(self);
    // Row heights come from the cells' own constraints, and the estimate stands in for rows not
    // yet measured.
    tableView_->metrics().automaticRowHeight = true;
    tableView_->metrics().estimatedRowHeight = XJTableViewDefaultRowHeight;
    tableView_->metrics().separatorColor = UXColor::clearColor();
    // Both factories must be registered before the first reload, because the cell method dequeues
    // by these identifiers and builds no cell itself.
    tableView_->registerCellFactoryForCellReuseIdentifier(
        [](const std::string& identifier) {
            return QVClinicalOnboardingRetrievingRecordsMessageCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, identifier);
        },
        QVClinicalOnboardingRetrievingRecordsMessageCell::defaultReuseIdentifier());
    tableView_->registerCellFactoryForCellReuseIdentifier(
        [](const std::string& identifier) {
            return QVImprovementDataCollectionOptInViewControllerLinkCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, identifier);
        },
        QVImprovementDataCollectionOptInViewControllerLinkCell::defaultReuseIdentifier());
}

void QVImprovementDataCollectionOptInViewController::viewWillAppear(bool animated) {
    XJViewController::viewWillAppear(animated);
    // One section of two rows, the message and then the link, each stored as the reuse identifier
    // of its cell. The list is assigned, not appended to, so coming back from the about page still
    // shows two rows. The reload has to follow, as the table's counts are read from this list.
    sections_ = {{QVClinicalOnboardingRetrievingRecordsMessageCell::defaultReuseIdentifier(),
                  QVImprovementDataCollectionOptInViewControllerLinkCell::defaultReuseIdentifier()}};
    tableView_->reloadData();
}

// A section outside the list has 0 rows: with the list set in viewWillAppear, section 0 gives 2
// and section 1 gives 0. Before the first appearance the list may be empty, and then each section
// gives 0.
int64_t QVImprovementDataCollectionOptInViewController::tableViewNumberOfRowsInSection(UXTableView&, int64_t section) {
    return section >= 0 && size_t(section) < sections_.size() ? int64_t(sections_[size_t(section)].size()) : 0;
}

// The identifier picks the cell, and the cell's type then decides how it is filled. The at() calls
// throw for a path outside sections_, so the list and the counts given to the table must agree.
// For the message's padding the font's descender, a negative number, is negated and rounded up to
// whole points: -4.3 becomes 5.
std::shared_ptr<UXTableViewCell> QVImprovementDataCollectionOptInViewController::tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    const std::string& identifier = sections_.at(size_t(path.section)).at(size_t(path.row));
    auto cell = table.dequeueReusableCellWithIdentifier(identifier);
    if (auto message = kq::as<QVClinicalOnboardingRetrievingRecordsMessageCell>(cell)) {
        message->titleLabel()->setText(XJHealthInterfaceClinicalLocalizedString("IMPROVE_HEALTH_RECORDS_TITLE"));
        message->messageLabel()->setText(XJHealthInterfaceClinicalLocalizedString("IMPROVE_HEALTH_RECORDS_BODY"));
        // The row ends below the message's descenders: a padding of 0 under the last baseline would cut them off.
        message->setBottomPadding(std::ceil(-message->messageLabel()->font()->descender()));
        return message;
    }
    if (auto link = kq::as<QVImprovementDataCollectionOptInViewControllerLinkCell>(cell)) {
        std::weak_ptr<QVImprovementDataCollectionOptInViewController> weak =
            std::static_pointer_cast<QVImprovementDataCollectionOptInViewController>(shared_from_this());
        link->linkButton()->addActionForControlEvents(
            [weak](UXControl&) {
                if (auto self = weak.lock()) self->aboutPrivacyButtonTapped();
            },
            UXControlEvents::TouchUpInside);
    }
    return cell;
}

// Needs a navigation controller to push onto; without one the tap does nothing.
void QVImprovementDataCollectionOptInViewController::aboutPrivacyButtonTapped() {
    if (auto navigation = navigationController())
        navigation->pushViewControllerAnimated(QVImprovementDataCollectionAboutPrivacyViewController::init(), true);
}

void QVImprovementDataCollectionOptInViewController::cancelButtonTapped() { dismissViewControllerAnimatedCompletion(true, nullptr); }

// An answer is stored as 1 for allowing and -1 for not allowing, so a refusal is recorded as a
// value of its own. Each handler passes its own button, which _answer uses to recognise a repeated
// tap.
void QVImprovementDataCollectionOptInViewController::allowButtonTapped() { _answer(allowButton_, 1); }
void QVImprovementDataCollectionOptInViewController::doNotAllowButtonTapped() { _answer(doNotAllowButton_, -1); }

void QVImprovementDataCollectionOptInViewController::_answer(const std::shared_ptr<UXButton>& tapped, int64_t status) {
    // A second tap on a disabled button stores nothing more.
    if (!tapped->isEnabled()) return;
    // Disabled before anything is stored, so the test above already holds for the next tap.
    tapped->setEnabled(false);
    navigationItem()->setLeftBarButtonItemAnimated(nullptr, true);
    // The save is started before the dismissal is queued, and the page does not wait for its
    // result.
    _setOptInStatus(status);
    std::weak_ptr<QVImprovementDataCollectionOptInViewController> weak =
        std::static_pointer_cast<QVImprovementDataCollectionOptInViewController>(shared_from_this());
    // Leaves the dismissal to a later turn of the main queue, after the tap has been handled. The
    // weak pointer covers a page that goes away in between, and the dismissal goes through the
    // navigation controller, so the whole stack closes.
    KQQueue::main()->async([weak] {
        auto self = weak.lock();
        if (!self) return;
        if (auto navigation = self->navigationController()) navigation->dismissViewControllerAnimatedCompletion(true, nullptr);
    });
}

// profile_ has to be set before the user answers, as the status reaches the health store through
// it.
void QVImprovementDataCollectionOptInViewController::_setOptInStatus(int64_t status) {
    if (!profile_) return;
    // The name is copied out so that the completion needs no pointer to the page, which may be
    // gone by the time the store replies. The result, good or bad, goes to the log.
    const std::string name = className();
    profile_->healthStore()->setDaemonPreferenceValueForKeyCompletion(
        status, kXJSettingsUserDefaultClinicalDataCollectionOptInKey, [name, status](bool success, KQErrorRef error) {
            if (success)
                KQLogInfo(XJLogHealthRecords(), "%{public}@: Successfully saved opt-in status %@", name, status);
            else
                KQLogError(XJLogHealthRecords(), "%{public}@: Error saving opt-in status %@: %{public}@", name, status, error);
        });
}
