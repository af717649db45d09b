/*
 * Shows a grouped table above a fixed footer whose single button moves the flow on. loadView
 * builds the views and starts the opt-in query, viewDidLoad connects the table to this page, and
 * viewWillAppear fills sections_ before the table reads it. The button starts disabled, and
 * updateNextButton enables it with a title taken from promptForDataCollection_. A tap reads the
 * same flag in _navigationAction, so what the button says and what it does agree as long as the
 * flag is set before the title is refreshed.
 */
#include "health/ViewControllers/Clinical/Account/QVClinicalAccountEducationViewController.h"

#include "health/QVProfile.h"
#include "health/Utilities/QVUtilities.h"
#include "health/ViewControllers/Clinical/DataProviders/QVClinicalSourcesDataProvider.h"
#include "health/ViewControllers/DataCollection/QVDataCollectionOptIns.h"
#include "health/Views/Clinical/QVClinicalOnboardingViews.h"
#include "health/Views/Clinical/QVMedicalRecordBrandCells.h"
#include "platform/core/KQShared.h"
#include "platform/device/KQDeviceManagement.h"
#include "platform/dispatch/KQOperationQueue.h"
#include "platform/kits/healthinterface/XJClinicalRecordsUI.h"
#include "platform/stores/health/XJBehavior.h"
#include "platform/stores/health/XJHealthRecordsStore+ProviderDirectory.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXLayoutConstraint.h"
#include "platform/ui/UXNavigationController.h"

KQ_REGISTER_CLASS(QVClinicalAccountEducationViewController)

namespace {
// Room below the table for the footer with the button.
constexpr double kFooterHeight = 100;
}  // namespace

// The page keeps its own copy of the account, so it doesn't share the caller's object. A null
// account is accepted and leaves account_ null.
std::shared_ptr<QVClinicalAccountEducationViewController> QVClinicalAccountEducationViewController::initWithProfileAccount(
    std::shared_ptr<QVProfile> profile, const XJClinicalAccountRef& account) {
    auto page = std::shared_ptr<QVClinicalAccountEducationViewController>(new QVClinicalAccountEducationViewController());
    // No layout name is given, because loadView builds the views in code.
    page->_initWithLayoutNameBundle(std::nullopt, nullptr);
    page->profile_ = std::move(profile);
    if (account) page->account_ = std::static_pointer_cast<const XJClinicalAccount>(account->copy());
    return page;
}

// In store demo mode, or where diagnostic submission is not allowed, the store isn't asked: the
// flag keeps its value, false unless someone set it, and the button is refreshed within this call.
// Otherwise the answer arrives later through the callback.
void QVClinicalAccountEducationViewController::fetchShouldPromptForDataCollection() {
    if (_XJBehavior::isRunningStoreDemoMode() || !KQDeviceManagement::sharedConnection()->isDiagnosticSubmissionAllowed()) {
        updateNextButton();
        return;
    }
    auto store = profile_ ? profile_->healthRecordsStore() : nullptr;
    if (!store) return;
    // The query can outlast the page. With a weak pointer a late answer is dropped instead of
    // keeping a closed page alive.
    std::weak_ptr<QVClinicalAccountEducationViewController> weak = kq::as<QVClinicalAccountEducationViewController>(shared_from_this());
    _xj_shouldPromptForOptInClinicalDataCollection(*store, [weak](bool prompt) {
        // The answer is moved to the main queue, because the page's flag and button belong to the
        // main thread.
        KQOperationQueue::mainQueue()->addOperationWithBlock([weak, prompt] {
            auto page = weak.lock();
            if (!page) return;
            // The flag goes first, since updateNextButton derives the title from it.
            page->setPromptForDataCollection(prompt);
            page->updateNextButton();
        });
    });
}

// Before _setupSubviews there is no button, and the call does nothing. Afterwards it enables the
// button and picks the title: a flag of true gives "NEXT", false gives "DONE".
void QVClinicalAccountEducationViewController::updateNextButton() {
    if (!nextButton_) return;
    nextButton_->setEnabled(true);
    nextButton_->setTitleForState(QVLocalizedString(promptForDataCollection_ ? "NEXT" : "DONE"), UXControlState::Normal);
}

// The order matters. The constraints refer to the views that _setupSubviews makes, and the fetch
// may call updateNextButton before it returns. Run any earlier, that call would find no button,
// and _setupSubviews would then leave the new one disabled.
void QVClinicalAccountEducationViewController::loadView() {
    XJViewController::loadView();
    view()->setBackgroundColor(UXColor::whiteColor());
    _setupSubviews();
    _setupConstraints();
    fetchShouldPromptForDataCollection();
    if (auto navigation = navigationController()) {
        // An empty image hides the hairline; none would be the bar's default one.
        navigation->navigationBar()->setShadowImage(UXImage::imageWithOperations({0, 0}, 1, false, {}));
        navigation->navigationBar()->setBarTintColor(UXColor::whiteColor());
    }
}

void QVClinicalAccountEducationViewController::_setupSubviews() {
    tableView_ = UXTableView::initWithFrameStyle(view()->bounds(), UXTableViewStyle::Grouped);
    tableView_->setAllowsSelection(false);
    tableView_->setBackgroundColor(UXColor::whiteColor());
    // Switched off here and for the footer and button, so that frame-derived constraints don't
    // conflict with those of _setupConstraints.
    tableView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    view()->addSubview(tableView_);
    footerView_ = UXView::initWithFrame({});
    footerView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    view()->addSubview(footerView_);
    nextButton_ = XJDynamicButton::tintedRoundRectButtonWithTintColor(xj_appKeyColor());
    // A provisional title for the time the button is disabled; updateNextButton replaces it.
    nextButton_->setTitleForState(QVLocalizedString("NEXT"), UXControlState::Normal);
    nextButton_->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The page owns the button and the button holds this action. A strong capture would close the
    // circle and keep the page from being freed.
    std::weak_ptr<QVClinicalAccountEducationViewController> weak = kq::as<QVClinicalAccountEducationViewController>(shared_from_this());
    nextButton_->addActionForControlEvents(
        [weak](UXControl&) {
            if (auto page = weak.lock()) page->_navigationAction();
        },
        UXControlEvents::TouchUpInside);
    // Disabled while the opt-in answer is open: a tap would otherwise act on the default false and
    // end the flow without offering the opt-in.
    nextButton_->setEnabled(false);
    footerView_->addSubview(nextButton_);
}

// The table ends kFooterHeight above the bottom of the safe area and the footer fills the gap, so
// the footer's height follows from the two edges. In a safe area 700 high the table gets 600 and
// the footer 100. The button is centred in the footer and inset by XJCellXPadding on both sides;
// no height is set for it here.
void QVClinicalAccountEducationViewController::_setupConstraints() {
    const auto& safe = view()->safeAreaLayoutGuide();
    UXLayoutConstraint::activateConstraints({
        tableView_->leadingAnchor().constraintEqualToAnchor(view()->leadingAnchor()),
        tableView_->trailingAnchor().constraintEqualToAnchor(view()->trailingAnchor()),
        tableView_->topAnchor().constraintEqualToAnchor(safe->topAnchor()),
        tableView_->bottomAnchor().constraintEqualToAnchor(safe->bottomAnchor(), -kFooterHeight),
        footerView_->leadingAnchor().constraintEqualToAnchor(tableView_->leadingAnchor()),
        footerView_->trailingAnchor().constraintEqualToAnchor(tableView_->trailingAnchor()),
        footerView_->topAnchor().constraintEqualToAnchor(tableView_->bottomAnchor()),
        footerView_->bottomAnchor().constraintEqualToAnchor(safe->bottomAnchor()),
        nextButton_->centerYAnchor().constraintEqualToAnchor(footerView_->centerYAnchor()),
        nextButton_->centerXAnchor().constraintEqualToAnchor(footerView_->centerXAnchor()),
        nextButton_->leadingAnchor().constraintEqualToAnchor(footerView_->leadingAnchor(), XJCellXPadding),
        nextButton_->trailingAnchor().constraintEqualToAnchor(footerView_->trailingAnchor(), -XJCellXPadding),
    });
}

void QVClinicalAccountEducationViewController::viewDidLoad() {
    XJViewController::viewDidLoad();
    // The page offers no way back into the steps before it; its own button leads on.
    navigationItem()->setHidesBackButtonAnimated(true, false);
    navigationItem()->setLargeTitleDisplayMode(2);
    tableView_->setDataSource(kq::as<QVClinicalAccountEducationViewController>(shared_from_this()));
    tableView_->setDelegate(kq::as<QVClinicalAccountEducationViewController>(shared_from_this()));
    auto& metrics = tableView_->metrics();
    // Rows size themselves from their content, and the estimate stands in until a row has been
    // measured.
    metrics.estimatedRowHeight = XJTableViewDefaultRowHeight;
    metrics.automaticRowHeight = true;
    metrics.separatorInset = {0, XJCellXPadding, 0, 0};
    // The factories are registered under the same identifiers that _computeSections stores. A new
    // kind of row needs both an entry there and a factory here, or its cell can't be dequeued.
    tableView_->registerCellFactoryForCellReuseIdentifier(
        [](const std::string& identifier) {
            return QVClinicalOnboardingRetrievingRecordsMessageCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, identifier);
        },
        QVClinicalOnboardingRetrievingRecordsMessageCell::defaultReuseIdentifier());
    tableView_->registerCellFactoryForCellReuseIdentifier([](const std::string&) { return QVMedicalRecordConnectedBrandCell::init(); },
                                                          QVMedicalRecordConnectedBrandCell::defaultReuseIdentifier());
}

void QVClinicalAccountEducationViewController::viewWillAppear(bool animated) {
    XJViewController::viewWillAppear(animated);
    // Must come before reloadData, which asks for row counts and cells out of sections_.
    _computeSections();
    tableView_->reloadData();
}

// One inner list per section, one reuse identifier per row: section 0 has the message row, section
// 1 the brand row, section 2 none. The number of lists has to stay equal to the 3 that
// numberOfSectionsInTableView returns.
void QVClinicalAccountEducationViewController::_computeSections() {
    sections_ = {{QVClinicalOnboardingRetrievingRecordsMessageCell::defaultReuseIdentifier()},
                 {QVMedicalRecordConnectedBrandCell::defaultReuseIdentifier()},
                 {}};
}

void QVClinicalAccountEducationViewController::_navigationAction() {
    // With the opt-in still to be offered, the completion block is not run here; the opt-in page
    // is pushed with the same profile instead.
    if (promptForDataCollection_) {
        auto optIn = QVImprovementDataCollectionOptInViewController::init();
        optIn->setProfile(profile_);
        if (auto navigation = navigationController()) navigation->pushViewControllerAnimated(optIn, true);
        return;
    }
    if (completionBlock_) completionBlock_();
}

int64_t QVClinicalAccountEducationViewController::tableViewNumberOfRowsInSection(UXTableView&, int64_t section) {
    // Until viewWillAppear has run, sections_ is empty although three sections are already
    // reported. Section 1 then gives 1 >= 0 and so 0 rows, rather than a read past the end.
    if (section < 0 || static_cast<size_t>(section) >= sections_.size()) return 0;
    return static_cast<int64_t>(sections_[section].size());
}

std::shared_ptr<UXTableViewCell> QVClinicalAccountEducationViewController::tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    // at() throws for a path outside sections_, so paths must come from the row counts given
    // above.
    const auto& identifier = sections_.at(path.section).at(path.row);
    auto cell = table.dequeueReusableCellWithIdentifier(identifier);
    // The message cell carries its own texts, the message in this device model's wording.
    if (auto brand = kq::as<QVMedicalRecordConnectedBrandCell>(cell)) {
        // Reached for the brand row, as the cast yields null for the message cell. Without an
        // account the cell is given a null gateway.
        brand->setBrandableDataProvider(account_ ? account_->gateway() : nullptr, profile_->clinicalSourcesDataProvider());
    }
    return cell;
}
