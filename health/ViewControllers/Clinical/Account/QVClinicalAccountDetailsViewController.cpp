/*
 * Shows one clinical account as a table and carries its removal through to the end. setAccount
 * turns the account into display strings, viewWillAppear turns those into row keys, and the table
 * callbacks look rows up by key. Removal runs as a chain: a first question, a cloud sync check, a
 * second question unless sync is known to be off, then the delete, a progress overlay and a return
 * to the records root. Store replies hold the page weakly and return to the main queue before they
 * touch it.
 */
#include "health/ViewControllers/Clinical/Account/QVClinicalAccountDetailsViewController.h"

#include <algorithm>
#include <cctype>

#include "health/QVProfile.h"
#include "health/Utilities/QVUtilities.h"
#include "health/ViewControllers/Clinical/DataProviders/QVClinicalSourcesDataProvider.h"
#include "health/ViewControllers/Clinical/QVMedicalRecordCategoryViewController.h"
#include "health/ViewControllers/Clinical/QVMedicalRecordSourceDataViewController.h"
#include "platform/core/KQShared.h"
#include "platform/core/KQURL.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/intl/KQLocalizedDate.h"
#include "platform/kits/healthinterface/XJHealthInterfaceColors.h"
#include "platform/kits/healthinterface/XJHealthInterfaceStrings.h"
#include "platform/log/KQLog.h"
#include "platform/kits/healthinterface/XJClinicalRecordsUI.h"
#include "platform/stores/health/XJLogs.h"
#include "platform/stores/health/XJSensitiveLogItem.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXNavigationController.h"

KQ_REGISTER_CLASS(QVClinicalAccountSourceCell)
KQ_REGISTER_CLASS(QVAccountDetailDeleteButtonCell)
KQ_REGISTER_CLASS(QVClinicalAccountDetailsViewController)

namespace {

// Looks up the clinical strings. The CANCEL and OK titles come from QVLocalizedString instead.
std::string L(const std::string& key) { return XJHealthInterfaceClinicalLocalizedString(key); }

// These keys are both the entries of sections_ and the cells' reuse identifiers. The tap handler
// recognises a row by its cell's identifier, so the two uses must stay the same.
const char kSourceCell[] = "SourceCell";
const char kPatientCell[] = "PatientCell";
const char kLastUpdateCell[] = "LastUpdateCell";
const char kStatusCell[] = "StatusCell";
const char kRawResourceCell[] = "RawResourceCell";
const char kDeleteAccountCell[] = "DeleteAccountCell";
// Space above and below the header's content. It is applied as it stands, while the three spacings
// after it are scaled with the text size.
constexpr double kSourceMargin = 34;
constexpr double kLogoSpacing = 34;
constexpr double kTitleSpacing = 26;
constexpr double kSubtitleSpacing = 36;
// How long the outcome of a removal waits before the page moves on.
constexpr double kRemovalSettleSeconds = 1;

}  // namespace

// ---- cells

std::shared_ptr<QVClinicalAccountSourceCell> QVClinicalAccountSourceCell::initWithReuseIdentifier(std::string reuseIdentifier) {
    // The shared pointer must exist before the init call, because _setupSubviews uses
    // shared_from_this, which needs an owner.
    auto cell = std::shared_ptr<QVClinicalAccountSourceCell>(new QVClinicalAccountSourceCell());
    cell->_initLocationCell(std::move(reuseIdentifier));
    cell->logoView()->setSize(74);
    cell->_updateForCurrentSizeCategory();
    return cell;
}

void QVClinicalAccountSourceCell::_setupSubviews() {
    // The base class runs first: the stack, logo and labels rearranged below are its own.
    QVClinicalLocationCell::_setupSubviews();
    auto stack = stackView();
    // Walks a copy, because removing a view from its superview also takes it out of the stack's
    // arranged list.
    for (const auto& view : std::vector<std::shared_ptr<UXView>>(stack->arrangedSubviews())) view->removeFromSuperview();
    webLinkButton_ = XJDynamicButton::tintedRoundRectButtonWithTintColor(xj_appKeyColor());
    webLinkButton_->setTitleForState(L("HEALTH_RECORDS_ACCOUNT_SOURCE_LINK_VISIT_WEBSITE"), UXControlState::Normal);
    webLinkButton_->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The font is set by hand in _updateForContentSizeCategory, so the label must not rescale
    // itself as well.
    webLinkButton_->titleLabel()->setAdjustsFontForContentSizeCategory(false);
    // The cell owns the button and the button owns the action, so a strong capture here would keep
    // the cell alive for ever.
    std::weak_ptr<QVClinicalAccountSourceCell> weak = kq::as<QVClinicalAccountSourceCell>(shared_from_this());
    webLinkButton_->addActionForControlEvents(
        [weak](UXControl&) {
            if (auto cell = weak.lock()) cell->_handleWebLinkTapped();
        },
        UXControlEvents::TouchUpInside);
    for (const auto& view : std::vector<std::shared_ptr<UXView>>{logoView(), titleLabel(), subtitleLabel(), webLinkButton_})
        stack->addArrangedSubview(view);
    // The order is top, leading, bottom, trailing: the fixed margin is vertical and the usual cell
    // padding is at the sides.
    stack->setDirectionalLayoutMargins({kSourceMargin, XJCellXPadding, kSourceMargin, XJCellXPadding});
}

void QVClinicalAccountSourceCell::_updateForContentSizeCategory(const std::string& category) {
    QVClinicalLocationCell::_updateForContentSizeCategory(category);
    constexpr uint32_t tight = UXFontDescriptorTraitTightLeading;
    titleLabel()->setFont(xj_preferredFontForTextStyleSymbolicTraitsMaximumContentSizeCategory(UXFontTextStyleTitle1, tight, category));
    subtitleLabel()->setFont(xj_preferredFontForTextStyleSymbolicTraitsMaximumContentSizeCategory(UXFontTextStyleBody, tight, category));
    // The button is null until _setupSubviews has made it, and a size update before that must
    // still style the labels.
    if (webLinkButton_)
        webLinkButton_->titleLabel()->setFont(
            xj_preferredFontForTextStyleSymbolicTraitsMaximumContentSizeCategory(UXFontTextStyleBody, tight, category));
    // Spacing grows with the text size as the subheadline style does.
    const auto metrics = UXFont::preferredFontForTextStyleCompatibleWithContentSizeCategory(UXFontTextStyleSubheadline, category);
    auto stack = stackView();
    // Each gap belongs to the view above it, so the one after the subtitle is the space before the
    // web link button.
    stack->setCustomSpacingAfterView(metrics->_scaledValueForValue(kLogoSpacing), logoView());
    stack->setCustomSpacingAfterView(metrics->_scaledValueForValue(kTitleSpacing), titleLabel());
    stack->setCustomSpacingAfterView(metrics->_scaledValueForValue(kSubtitleSpacing), subtitleLabel());
}

void QVClinicalAccountSourceCell::setAccountDataProvider(XJClinicalAccountRef account, std::shared_ptr<QVClinicalSourcesDataProvider> dataProvider) {
    account_ = account;
    setBrandableDataProvider(std::move(account), std::move(dataProvider));
    // Brings the web link up to date at once, so that a reused cell does not keep the link state
    // of its former account.
    willDisplay();
}

void QVClinicalAccountSourceCell::willDisplay() {
    QVClinicalLocationCell::willDisplay();
    const auto gateway = account_ ? account_->gateway() : nullptr;
    const bool hasLink = gateway && gateway->informationURL();
    auto stack = stackView();
    const auto& arranged = stack->arrangedSubviews();
    // Checks the stack itself rather than a flag, so repeated calls neither add the button twice
    // nor remove it when it is already out. When added back it goes last, below the subtitle.
    const bool inStack = std::find(arranged.begin(), arranged.end(), webLinkButton_) != arranged.end();
    if (hasLink && !inStack) stack->addArrangedSubview(webLinkButton_);
    if (!hasLink && inStack) webLinkButton_->removeFromSuperview();
}

void QVClinicalAccountSourceCell::_handleWebLinkTapped() {
    // Reads the gateway again at the tap and checks it again, so the handler does not depend on
    // the button having been hidden in time.
    const auto gateway = account_ ? account_->gateway() : nullptr;
    if (gateway && gateway->informationURL()) QVOpenProviderInformationURL(*gateway->informationURL());
}

bool QVOpenProviderInformationURL(const std::string& address, std::function<void(bool success)> completion) {
    // The address comes from the provider directory: only web pages may open from it.
    auto url = KQURL::URLWithString(address);
    // An address that does not parse gives an empty scheme, which the test below refuses like any
    // other unknown one.
    std::string scheme = url ? url->scheme() : "";
    // Schemes are case-insensitive, so HTTPS has to match https. The unsigned char parameter
    // matters because tolower is undefined for negative values.
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (scheme != "https" && scheme != "http") {
        KQLogError(XJLogQuillmere(), "Refusing to open provider address %@", XJSensitiveLogItem::itemWithText(address));
        // On refusal the completion is not called. A caller that waits for an outcome must look at
        // the return value too.
        return false;
    }
    UXApplication::sharedApplication()->openURLOptionsCompletionHandler(*url, {}, std::move(completion));
    return true;
}

std::shared_ptr<QVAccountDetailDeleteButtonCell> QVAccountDetailDeleteButtonCell::initWithReuseIdentifier(std::string reuseIdentifier) {
    auto cell = std::shared_ptr<QVAccountDetailDeleteButtonCell>(new QVAccountDetailDeleteButtonCell());
    cell->_initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, std::move(reuseIdentifier));
    cell->setSelectionStyle(UXTableViewCellSelectionStyle::Default);
    cell->setAccessoryType(UXTableViewCellAccessoryType::None);
    cell->setUserInteractionEnabled(true);
    auto label = cell->textLabel();
    label->setText(L("HEALTH_RECORDS_ACCOUNT_REMOVE_LABEL"));
    label->setFont(UXFont::preferredFontForTextStyle(UXFontTextStyleBody));
    label->setTextColor(XJHealthKeyColor());
    label->setTextAlignment(UXTextAlignment::Center);
    return cell;
}

void QVAccountDetailDeleteButtonCell::layoutSubviews() {
    UXTableViewCell::layoutSubviews();
    // Runs after the base layout, which would otherwise place the label itself. Spanning the whole
    // cell makes the centred text sit in the middle of the row.
    textLabel()->setFrame({0, 0, frame().size.width, frame().size.height});
}

// ---- the page

std::shared_ptr<QVClinicalAccountDetailsViewController> QVClinicalAccountDetailsViewController::initWithProfileAccount(
    std::shared_ptr<QVProfile> profile, XJClinicalAccountRef account) {
    auto page = std::shared_ptr<QVClinicalAccountDetailsViewController>(new QVClinicalAccountDetailsViewController());
    page->_initWithStyle(UXTableViewStyle::Grouped);
    // The profile has to be in place before setAccount, which reaches through it to fetch the
    // account's owner.
    page->profile_ = std::move(profile);
    page->setAccount(std::move(account));
    return page;
}

std::weak_ptr<QVClinicalAccountDetailsViewController> QVClinicalAccountDetailsViewController::weakPage() {
    return kq::as<QVClinicalAccountDetailsViewController>(shared_from_this());
}

XJAccountOwnerRef QVClinicalAccountDetailsViewController::accountOwner() const {
    // An account without a clinical source has no owner to ask for, and a missing account is
    // treated the same way.
    if (!account_ || !account_->clinicalSource()) return nullptr;
    return profile_->clinicalSourcesDataProvider()->fetchAccountOwnerForSource(account_->clinicalSource());
}

// Derives all display strings up front, so the table can be drawn without another fetch. It does
// not touch the rows: those follow at the next viewWillAppear.
void QVClinicalAccountDetailsViewController::setAccount(XJClinicalAccountRef account) {
    account_ = std::move(account);
    if (!account_) {
        // With no account the strings are cleared together, so nothing of the previous account
        // remains to be shown.
        patientIdentifier_ = lastUpdate_ = status_ = std::nullopt;
        return;
    }
    patientIdentifier_ = QVClinicalSourcesDataProvider::nameAndFormattedBirthDateForAccountOwner(accountOwner(), true);
    // The last fetch of any kind is preferred and the last full fetch is the fallback. With
    // neither date the row shows a dash rather than staying empty.
    const auto date = account_->lastFetchDate() ? account_->lastFetchDate() : account_->lastFullFetchDate();
    lastUpdate_ = date ? KQLocalizedStringFromDate(*date, KQDateFormatterStyle::Long, KQDateFormatterStyle::Short) : std::string("\u2014");
    status_ = QVDisplayableStatusForAccount(account_);
}

void QVClinicalAccountDetailsViewController::viewDidLoad() {
    XJTableViewController::viewDidLoad();
    auto& table = *tableView();
    table.metrics().separatorStyle = 1;
    table.metrics().automaticRowHeight = true;
    table.metrics().estimatedRowHeight = XJTableViewDefaultRowHeight;
    // Only the header and the delete button are registered for reuse. The plain detail rows are
    // made afresh in tableViewCellForRowAtIndexPath.
    table.registerCellFactoryForCellReuseIdentifier(
        [](const std::string& id) -> std::shared_ptr<UXTableViewCell> { return QVClinicalAccountSourceCell::initWithReuseIdentifier(id); }, kSourceCell);
    table.registerCellFactoryForCellReuseIdentifier(
        [](const std::string& id) -> std::shared_ptr<UXTableViewCell> { return QVAccountDetailDeleteButtonCell::initWithReuseIdentifier(id); },
        kDeleteAccountCell);
}

void QVClinicalAccountDetailsViewController::viewWillAppear(bool animated) {
    XJTableViewController::viewWillAppear(animated);
    // The sections must be rebuilt before the reload, since the reload asks for the counts and
    // keys they hold.
    _computeSections();
    tableView()->reloadData();
}

// Always yields four sections, so their numbers stay fixed whether or not a patient is known. With
// a patient the row counts are 1, 3, 1, 1; without one they are 1, 2, 0, 1.
void QVClinicalAccountDetailsViewController::_computeSections() {
    const bool patient = patientIdentifier_.has_value();
    std::vector<std::string> details;
    if (patient) details.push_back(kPatientCell);
    details.push_back(kLastUpdateCell);
    details.push_back(kStatusCell);
    std::vector<std::string> raw;
    if (patient) raw.push_back(kRawResourceCell);
    sections_ = {{kSourceCell}, details, raw, {kDeleteAccountCell}};
}

int64_t QVClinicalAccountDetailsViewController::numberOfSectionsInTableView(UXTableView&) { return int64_t(sections_.size()); }

int64_t QVClinicalAccountDetailsViewController::tableViewNumberOfRowsInSection(UXTableView&, int64_t section) {
    // A section out of range has no rows. The check for a negative number comes first, because the
    // cast to size_t would turn it into a huge one.
    return section >= 0 && size_t(section) < sections_.size() ? int64_t(sections_[size_t(section)].size()) : 0;
}

std::shared_ptr<UXTableViewCell> QVClinicalAccountDetailsViewController::tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    // Unlike the row count, this throws std::out_of_range for a path outside sections_, so the
    // table must have been reloaded since the sections last changed.
    const std::string& key = sections_.at(size_t(path.section)).at(size_t(path.row));
    if (key == kSourceCell) {
        auto cell = kq::as<QVClinicalAccountSourceCell>(table.dequeueReusableCellWithIdentifier(kSourceCell));
        cell->setAccountDataProvider(account_, profile_->clinicalSourcesDataProvider());
        cell->setSelectionStyle(UXTableViewCellSelectionStyle::None);
        return cell;
    }
    if (key == kDeleteAccountCell) return table.dequeueReusableCellWithIdentifier(kDeleteAccountCell);
    // The key becomes the reuse identifier, which is how a tap on the raw resource row is
    // recognised later.
    auto cell = UXTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Subtitle, key);
    cell->detailTextLabel()->setFont(UXFont::preferredFontForTextStyle(UXFontTextStyleBody));
    cell->detailTextLabel()->setNumberOfLines(0);
    cell->textLabel()->setFont(UXFont::preferredFontForTextStyle(UXFontTextStyleSubheadline));
    cell->textLabel()->setTextColor(UXColor::systemGrayColor());
    cell->setSelectionStyle(UXTableViewCellSelectionStyle::None);
    cell->setAccessoryType(UXTableViewCellAccessoryType::None);
    // Detail rows take no touches by default. The raw resource branch below turns interaction,
    // selection and the disclosure arrow back on.
    cell->setUserInteractionEnabled(false);
    if (key == kPatientCell) {
        cell->textLabel()->setText(L("HEALTH_RECORDS_ACCOUNT_PATIENT_LABEL"));
        cell->detailTextLabel()->setText(patientIdentifier_);
        // Overrides the unlimited line count set above, so a long name cannot stretch this row
        // past two lines.
        cell->detailTextLabel()->setNumberOfLines(2);
    } else if (key == kLastUpdateCell) {
        cell->textLabel()->setText(L("HEALTH_RECORDS_ACCOUNT_LAST_UPDATE_LABEL"));
        cell->detailTextLabel()->setText(lastUpdate_);
    } else if (key == kStatusCell) {
        cell->textLabel()->setText(L("HEALTH_RECORDS_ACCOUNT_STATUS_LABEL"));
        cell->detailTextLabel()->setText(status_);
    } else if (key == kRawResourceCell) {
        cell->textLabel()->setText(L("ORIGINAL_PATIENT_RESOURCE_TITLE"));
        cell->textLabel()->setTextColor(UXColor::blackColor());
        cell->setSelectionStyle(UXTableViewCellSelectionStyle::Default);
        cell->setAccessoryType(UXTableViewCellAccessoryType::DisclosureIndicator);
        cell->setUserInteractionEnabled(true);
    }
    return cell;
}

std::optional<double> QVClinicalAccountDetailsViewController::tableViewHeightForHeaderInSectionOfTable(UXTableView&, int64_t section) {
    // The header and the details get no gap above them. Sections 2 and 3 return no value and so
    // leave the height to the table, even when section 2 is empty.
    if (section < 2) return 0.0;
    return std::nullopt;
}

void QVClinicalAccountDetailsViewController::tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    table.deselectRowAtIndexPathAnimated(path, true);
    auto cell = table.cellForRowAtIndexPath(path);
    // The table may have no cell for the path, and without a cell there is no identifier to act
    // on.
    if (!cell) return;
    if (cell->reuseIdentifier() == kDeleteAccountCell) {
        _presentRemoveAccountConfirmation();
    } else if (cell->reuseIdentifier() == kRawResourceCell) {
        // Read again: the owner may have changed since the page was made.
        const auto owner = accountOwner();
        // The owner or its record may be gone by now, in which case the tap does nothing.
        if (!owner || !owner->patientRecord()) return;
        auto page = QVMedicalRecordSourceDataViewController::initWithProfileMedicalRecord(profile_, owner->patientRecord());
        page->navigationItem()->setTitle(L("ORIGINAL_PATIENT_RESOURCE_TITLE"));
        if (auto navigation = navigationController()) navigation->pushViewControllerAnimated(page, true);
    }
}

// Takes the first controller in the navigation stack that is a category page and also calls itself
// the clinical root. Category pages that are not the root are passed over, and the result is null
// without a navigation controller or a match.
std::shared_ptr<UXViewController> QVClinicalAccountDetailsViewController::_clinicalRootViewController() const {
    auto navigation = navigationController();
    if (!navigation) return nullptr;
    for (const auto& controller : navigation->viewControllers()) {
        auto root = std::dynamic_pointer_cast<QVMedicalRecordCategoryViewController>(controller);
        if (root && root->isClinicalRootViewController()) return controller;
    }
    return nullptr;
}

void QVClinicalAccountDetailsViewController::_scrollClinicalRecordsRootViewControllerToTop() {
    auto root = std::dynamic_pointer_cast<XJTableViewController>(_clinicalRootViewController());
    if (!root) return;
    auto table = root->tableView();
    // The resting top of a table lies at minus its top inset. With an inset of 64 the offset is
    // -64, while 0 would leave the first 64 points of content under the inset.
    table->setContentOffset({0, -table->contentInset().top});
}

void QVClinicalAccountDetailsViewController::_popToClinicalRecordsRootViewController() {
    auto root = _clinicalRootViewController();
    if (!root) {
        // Presented on its own (no records root below): the removed account must not stay on screen.
        if (presentingViewController() || (navigationController() && navigationController()->presentingViewController())) dismiss();
        return;
    }
    // The navigation controller cannot be null here, because the root was found through it.
    navigationController()->popToViewControllerAnimated(root, true);
}

// Dismisses through the navigation controller when there is one, so the whole presented stack goes
// and not just this page.
void QVClinicalAccountDetailsViewController::dismiss() {
    if (auto navigation = navigationController()) navigation->dismissViewControllerAnimatedCompletion(true, nullptr);
    else dismissViewControllerAnimatedCompletion(true, nullptr);
}

// First question of the removal. Cancelling changes nothing, and agreeing leads to the cloud sync
// check rather than straight to the delete.
void QVClinicalAccountDetailsViewController::_presentRemoveAccountConfirmation() {
    auto sheet = UXAlertController::alertControllerWithTitleMessagePreferredStyle(
        std::nullopt, L("HEALTH_RECORDS_ACCOUNT_REMOVE_DELETE_DATA_ACTION_MESSAGE"), UXAlertControllerStyle::ActionSheet);
    sheet->addAction(UXAlertAction::actionWithTitleStyleHandler(QVLocalizedString("CANCEL"), UXAlertActionStyle::Cancel, nullptr));
    auto weak = weakPage();
    sheet->addAction(UXAlertAction::actionWithTitleStyleHandler(L("HEALTH_RECORDS_ACCOUNT_REMOVE_DELETE_DATA_ACTION_TITLE"),
                                                                UXAlertActionStyle::Destructive, [weak](const auto&) {
                                                                    if (auto page = weak.lock()) page->_deleteAccountPromptingForNimbrelConfirmationIfNeeded();
                                                                }));
    presentViewControllerAnimatedCompletion(sheet, true, nullptr);
}

void QVClinicalAccountDetailsViewController::_deleteAccountPromptingForNimbrelConfirmationIfNeeded() {
    // Touches are blocked while the sync status is fetched, so the removal cannot be started a
    // second time in the meantime.
    UXApplication::sharedApplication()->beginIgnoringInteractionEvents();
    auto weak = weakPage();
    profile_->healthStore()->fetchCloudSyncStatusWithCompletion([weak](std::optional<XJCloudSyncStatus> status, KQErrorRef) {
        KQQueue::main()->async([weak, status] {
            // Comes before the page check, so the block on touches is lifted even if the page has
            // gone away.
            UXApplication::sharedApplication()->endIgnoringInteractionEvents();
            auto page = weak.lock();
            if (!page) return;
            // An unknown sync state counts as on: asking once more is the safe side of deleting cloud data.
            if (!status || status->enabled) page->_presentDeleteAccountFromNimbrelConfirmation();
            else page->_deleteAccount();
        });
    });
}

void QVClinicalAccountDetailsViewController::_presentDeleteAccountFromNimbrelConfirmation() {
    auto sheet = UXAlertController::alertControllerWithTitleMessagePreferredStyle(
        std::nullopt, L("HEALTH_RECORDS_DELETE_DATA_NIMBREL_ACTION_MESSAGE"), UXAlertControllerStyle::ActionSheet);
    sheet->addAction(UXAlertAction::actionWithTitleStyleHandler(QVLocalizedString("CANCEL"), UXAlertActionStyle::Cancel, nullptr));
    auto weak = weakPage();
    sheet->addAction(UXAlertAction::actionWithTitleStyleHandler(L("HEALTH_RECORDS_DELETE_DATA_LABEL"), UXAlertActionStyle::Destructive,
                                                                [weak](const auto&) {
                                                                    if (auto page = weak.lock()) page->_deleteAccount();
                                                                }));
    presentViewControllerAnimatedCompletion(sheet, true, nullptr);
}

void QVClinicalAccountDetailsViewController::_deleteAccount() {
    // Leaves before anything is blocked or shown, since without an account there is no identifier
    // to delete.
    if (!account_) return;
    auto weak = weakPage();
    profile_->healthRecordsStore()->deleteAccountWithIdentifierCompletion(account_->identifier(), [weak](bool success, KQErrorRef error) {
        // On success the records root is scrolled up straight away, while this page still covers
        // it, so it is already at the top when the page pops.
        KQQueue::main()->async([weak, success] {
            if (auto page = weak.lock(); page && success) page->_scrollClinicalRecordsRootViewControllerToTop();
        });
        // The delay counts from the store's reply, not from the tap. Success and failure both
        // wait, so the progress overlay does not just flash by.
        KQQueue::main()->after(kRemovalSettleSeconds, [weak, success, error] {
            auto page = weak.lock();
            if (!page) return;
            // The overlay goes first on both paths, because touches are blocked until then and the
            // failure alert has to be answered.
            page->hideActivityInProgressUI();
            if (success) {
                page->_popToClinicalRecordsRootViewController();
                return;
            }
            KQLogFault(XJLogQuillmere(), "%{public}@ delete error: %{public}@", std::string("_deleteAccount"), error);
            auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(
                std::nullopt, L("HEALTH_RECORDS_ACCOUNT_REMOVE_DELETE_FAILED"), UXAlertControllerStyle::Alert);
            alert->addAction(UXAlertAction::actionWithTitleStyleHandler(QVLocalizedString("OK"), UXAlertActionStyle::Cancel, nullptr));
            page->presentViewControllerAnimatedCompletion(alert, true, nullptr);
        });
    });
    // Written last but runs before the blocks above: they are queued on the main queue and wait
    // for this method to return. The overlay is therefore up before hideActivityInProgressUI looks
    // for it.
    showActivityInProgressUIWithMessage(L("HEALTH_RECORDS_ACCOUNT_REMOVE_DELETE_IN_PROGRESS"));
}

// Blocks touches and lays the overlay over the page. Follow each call with
// hideActivityInProgressUI before the next, since the flag stands for a single begin.
void QVClinicalAccountDetailsViewController::showActivityInProgressUIWithMessage(const std::string& message) {
    activityInProgress_ = true;
    UXApplication::sharedApplication()->beginIgnoringInteractionEvents();
    std::shared_ptr<UXView> host = tableView();
    // Climbs to the view just below the topmost one, so the overlay covers the bars as well as the
    // table. For a table in a page in a navigation view in a window, the host is the navigation
    // view. A table with no superview stays its own host.
    for (auto view = host; view->superview(); view = view->superview())
        if (!view->superview()->superview()) {
            host = view;
            break;
        }
    hud_ = UXProgressHUD::init();
    hud_->setFontSize(16);
    hud_->setText(message);
    hud_->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The overlay must be in the host before the constraints are made, because the bars in the
    // format strings stand for its superview.
    hud_->showInView(host);
    std::vector<UXLayoutConstraintRef> constraints;
    for (const char* format : {"V:|-[_hud]-|", "H:|-[_hud]-|"})
        for (auto& constraint : UXLayoutConstraint::constraintsWithVisualFormat(format, {}, {{"_hud", hud_}})) constraints.push_back(constraint);
    UXLayoutConstraint::activateConstraints(constraints);
    hud_->layoutIfNeeded();
}

void QVClinicalAccountDetailsViewController::hideActivityInProgressUI() {
    // Makes a second call harmless: another end without its begin would upset the application's
    // count of ignored interactions.
    if (!activityInProgress_) return;
    UXApplication::sharedApplication()->endIgnoringInteractionEvents();
    if (hud_) hud_->removeFromSuperview();
    hud_ = nullptr;
    activityInProgress_ = false;
}

std::shared_ptr<QVUserActivityResponder> QVClinicalAccountDetailsViewController::applyTransitionActivity(const KQDictionary&) {
    // The page answers for the transition itself and leaves the activity's contents unread.
    return kq::as<QVClinicalAccountDetailsViewController>(shared_from_this());
}
