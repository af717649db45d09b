/*
 * Builds the health records page, a grouped table whose shape depends on whether the profile has
 * clinical accounts. With accounts, a cached list of section kinds drives row counts, cells,
 * headers and footers; without them, one section holds an introduction card and, when there are
 * documents, a documents row. Accounts, authorization sources and record counts feed that state,
 * and a change that adds or removes a section must drop the cached list before the table is told.
 * Callbacks from the stores hop to the main queue, hold the page weakly, and then patch visible
 * rows, animate a section or reload. The small cells at the top load their images asynchronously,
 * and a bar at the bottom shows while records download.
 */
#include "health/ViewControllers/Clinical/QVMedicalRecordCategoryViewController.h"

#include <algorithm>

#include "health/Models/Categories/XJDisplayType+QVDataProviders.h"
#include "health/Notifications/QVNotificationManager.h"
#include "health/QVAppStandIns.h"
#include "health/QVProfile.h"
#include "health/Utilities/QVUtilities.h"
#include "health/ViewControllers/Clinical/Account/QVClinicalAccountErrorManager.h"
#include "health/ViewControllers/Clinical/DataProviders/QVClinicalSourcesDataProvider.h"
#include "health/ViewControllers/Clinical/DataProviders/QVMedicalRecordDisplayItemProvider.h"
#include "health/Views/Clinical/QVMedicalRecordSimpleCells.h"
#include "platform/core/KQAssert.h"
#include "platform/dispatch/KQOperationQueue.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/intl/KQLocalizedSearch.h"
#include "platform/intl/KQNumberFormatter.h"
#include "platform/kits/healthinterface/XJBrandImageManager.h"
#include "platform/kits/healthinterface/XJClinicalRecordsUI.h"
#include "platform/kits/healthinterface/XJHealthInterfaceColors.h"
#include "platform/kits/healthinterface/XJHealthInterfaceStrings.h"
#include "platform/log/KQLog.h"
#include "platform/notify/KQKelpra.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/stores/health/XJAuthorization.h"
#include "platform/stores/health/XJLogs.h"
#include "platform/ui/UXAppearanceDrawing.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXControls.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXSearchController.h"

KQ_REGISTER_CLASS(QVMedicalRecordCategoryCell)
KQ_REGISTER_CLASS(QVMedicalRecordAppAuthorizationCell)
KQ_REGISTER_CLASS(QVMedicalRecordCategoriesHeaderFooterView)
KQ_REGISTER_CLASS(QVMedicalRecordCategoriesDownloadIndicatorView)
KQ_REGISTER_CLASS(QVClinicalAccountCell)
KQ_REGISTER_CLASS(QVMedicalRecordCategoryViewController)

namespace {

using Section = QVMedicalRecordCategorySection;

// Looks a key up in the health interface's clinical strings. The "NONE" row is the exception on
// this page: its key goes through QVLocalizedString instead.
std::string L(const std::string& key) { return XJHealthInterfaceClinicalLocalizedString(key); }

// Turns a count into label text in the user's number style, so 1234 reads "1,234" in US English.
// An unknown count gives no text at all, which keeps "not counted yet" distinct from a real zero,
// shown as "0".
std::optional<std::string> decimal(std::optional<int64_t> count) {
    if (!count) return std::nullopt;
    auto formatter = KQNumberFormatter::init();
    formatter->setNumberStyle(KQNumberFormatterStyle::Decimal);
    return formatter->stringFromNumber(KQDecimalNumber::fromInteger(*count));
}

// These identifiers tie the factories registered in viewDidLoad to the dequeue calls in the cell
// and header methods. A cell kind added to the table needs its identifier in both places.
const char kAppAuthorizationCell[] = "_AppAuthorizationCell";
const char kPathmateCell[] = "_PathmateCell";
const char kCategoryCell[] = "_CategoryCell";
const char kPathmateCDACell[] = "_PathmateCDACell";
const char kSettingsCell[] = "_SettingsCell";
const char kPrivacyCell[] = "_PrivacyCell";
const char kAddAccountCell[] = "_AddAccountCell";
const char kNoSourcesCell[] = "_NoSourcesCellReuseIdentifier";
const char kCategoriesHeaderFooter[] = "CategoriesHeaderFooter";
const char kHeader[] = "Header";
// One side length serves the monogram, the logo request and the final scaling, so an account's
// title does not shift when its logo replaces the monogram.
constexpr double kAccountLogoSize = XJBrandImageManager::kStandardTableViewCellLogoSide;

}  // namespace

// ---- small cells and views

std::shared_ptr<QVMedicalRecordCategoryCell> QVMedicalRecordCategoryCell::initWithStyleReuseIdentifier(UXTableViewCellStyle,
                                                                                                     std::string reuseIdentifier) {
    auto cell = std::shared_ptr<QVMedicalRecordCategoryCell>(new QVMedicalRecordCategoryCell());
    // The style argument is ignored: Value1 is forced because the record count goes in the detail
    // label beside the title. The factory in viewDidLoad passes Default, which has no detail label
    // on this platform.
    cell->_initWithStyleReuseIdentifier(UXTableViewCellStyle::Value1, std::move(reuseIdentifier));
    return cell;
}

std::shared_ptr<QVMedicalRecordAppAuthorizationCell> QVMedicalRecordAppAuthorizationCell::initWithStyleReuseIdentifier(
    UXTableViewCellStyle, std::string reuseIdentifier) {
    auto cell = std::shared_ptr<QVMedicalRecordAppAuthorizationCell>(new QVMedicalRecordAppAuthorizationCell());
    // Value1 is forced here too, whatever style the caller passes.
    cell->_initWithStyleReuseIdentifier(UXTableViewCellStyle::Value1, std::move(reuseIdentifier));
    return cell;
}

// Shows one app that asked for clinical data, with its icon following later. Setting an equal
// source again returns early, so a table reload does not request the same icon twice. A null
// source is stored before the method returns, which makes an icon callback still under way drop
// its image.
void QVMedicalRecordAppAuthorizationCell::setSource(XJSourceRef source) {
    if (source == source_ || (source && source_ && source->isEqual(*source_))) return;
    source_ = std::move(source);
    if (!source_) return;
    textLabel()->setText(source_->name());
    setAccessoryType(UXTableViewCellAccessoryType::DisclosureIndicator);
    const std::string bundle = source_->bundleIdentifier();
    // The bundle identifier is copied into the callback because the cell can be given another
    // source before the icon arrives. The copy is what the callback compares with the cell's
    // current source.
    XJAppImageManager::sharedImageManager()->loadAppIconForIdentifierOnCompletion(
        bundle, [KQ_WEAK_SELF, bundle](std::shared_ptr<const UXImage> icon) {
            // The image view may be touched on the main queue only, and nothing here relies on
            // which queue the image manager calls back on. The weak reference lets the cell go
            // away while the icon loads.
            KQQueue::main()->async([weakSelf, bundle, icon] {
                auto cell = weakSelf.lock();
                // The cell may show another app by now.
                if (cell && cell->source_ && cell->source_->bundleIdentifier() == bundle) cell->imageView()->setImage(icon);
            });
        });
}

std::shared_ptr<QVMedicalRecordCategoriesHeaderFooterView> QVMedicalRecordCategoriesHeaderFooterView::initWithReuseIdentifier(
    std::string reuseIdentifier) {
    auto view = std::shared_ptr<QVMedicalRecordCategoriesHeaderFooterView>(new QVMedicalRecordCategoriesHeaderFooterView());
    view->_initWithReuseIdentifier(std::move(reuseIdentifier));
    auto background = UXView::initWithFrame({});
    background->setBackgroundColor(UXColor::whiteColor());
    view->setBackgroundView(background);
    return view;
}

// Builds the bar with a hairline along its top edge and a centred label. It sets no size of its
// own beyond the frame: the page gives it width, height and position through constraints when it
// is shown.
std::shared_ptr<QVMedicalRecordCategoriesDownloadIndicatorView> QVMedicalRecordCategoriesDownloadIndicatorView::initWithFrame(GRRect frame) {
    auto view = std::shared_ptr<QVMedicalRecordCategoriesDownloadIndicatorView>(new QVMedicalRecordCategoriesDownloadIndicatorView());
    view->_initWithFrame(frame);
    // A toolbar's look, as the toolkit draws its bars: the translucent white backdrop with a hairline on top, so
    // rows that scroll under the bar stay behind it.
    view->setBackgroundColor(UXColor::colorWithWhiteAlpha(0.97, kq::detail::kTranslucentBarOpacity));
    auto hairline = UXView::initWithFrame({});
    hairline->setBackgroundColor(UXColor::colorWithWhiteAlpha(0.7, 1));
    // Without this the empty frame would be turned into constraints of its own, which would
    // conflict with the anchors activated below. The label needs the same setting.
    hairline->setTranslatesAutoresizingMaskIntoConstraints(false);
    view->addSubview(hairline);
    UXLayoutConstraint::activateConstraints({hairline->topAnchor().constraintEqualToAnchor(view->topAnchor()),
                                             hairline->leadingAnchor().constraintEqualToAnchor(view->leadingAnchor()),
                                             hairline->trailingAnchor().constraintEqualToAnchor(view->trailingAnchor()),
                                             hairline->heightAnchor().constraintEqualToConstant(0.5)});
    view->label_ = UXLabel::initWithFrame({});
    view->label_->setTextAlignment(UXTextAlignment::Center);
    view->label_->setText(L("CLINICAL_ACCOUNTS_SPINNER_TEXT"));
    view->label_->setTranslatesAutoresizingMaskIntoConstraints(false);
    view->addSubview(view->label_);
    // Centre constraints alone are enough, since a label takes its width and height from its text
    // and font.
    UXLayoutConstraint::activateConstraints({view->label_->centerXAnchor().constraintEqualToAnchor(view->centerXAnchor()),
                                             view->label_->centerYAnchor().constraintEqualToAnchor(view->centerYAnchor())});
    // The font has to be set once by hand here, because traitCollectionDidChange reports later
    // changes and not the starting size.
    view->_updateFont();
    return view;
}

void QVMedicalRecordCategoriesDownloadIndicatorView::traitCollectionDidChange(const UXTraitCollection& previous) {
    UXView::traitCollectionDidChange(previous);
    _updateFont();
}

// Picks the footnote font for the user's text size with an upper bound, as the bar's height is
// fixed and larger text would not fit. A user at Large keeps Large, while a user at an
// accessibility size gets ExtraExtraExtraLarge.
void QVMedicalRecordCategoriesDownloadIndicatorView::_updateFont() {
    // The user's text size, the accessibility sizes aside: at most the largest of the others.
    const std::string category = XJUIContentSizeCategoryMin(UXApplication::sharedApplication()->preferredContentSizeCategory(),
                                                            UXContentSizeCategoryExtraExtraExtraLarge);
    label_->setFont(UXFont::preferredFontForTextStyleCompatibleWithContentSizeCategory(UXFontTextStyleFootnote, category));
}

std::shared_ptr<QVClinicalAccountCell> QVClinicalAccountCell::initWithStyleReuseIdentifier(UXTableViewCellStyle, std::string reuseIdentifier) {
    auto cell = std::shared_ptr<QVClinicalAccountCell>(new QVClinicalAccountCell());
    // Subtitle is forced so that the detail label sits under the account's title, where
    // configureWithAccountDataProvider puts the subtitle or the error text.
    cell->_initWithStyleReuseIdentifier(UXTableViewCellStyle::Subtitle, std::move(reuseIdentifier));
    // Set once at creation, because the configure method does not touch the accessory and every
    // account row has the same one.
    cell->setAccessoryType(UXTableViewCellAccessoryType::DisclosureIndicator);
    return cell;
}

// Cancels the logo fetch begun for the account the cell showed before. The fetch's completion does
// not compare accounts, unlike the app cell's icon callback, so this cancel is what ties a logo to
// its row.
void QVClinicalAccountCell::prepareForReuse() {
    UXTableViewCell::prepareForReuse();
    if (token_) token_->cancel();
    token_ = nullptr;
}

// Fills the row in two stages: the texts and a monogram at once, then the brand's logo when the
// provider delivers it. A null account leaves the cell as it was, and without a provider the
// monogram stays.
void QVClinicalAccountCell::configureWithAccountDataProvider(const XJClinicalAccountRef& account,
                                                            const std::shared_ptr<QVClinicalSourcesDataProvider>& provider) {
    if (!account) return;
    textLabel()->setText(account->title());
    // Zero means no limit on lines, so long names wrap. The row grows with them because
    // viewDidLoad turns automatic row heights on.
    textLabel()->setNumberOfLines(0);
    auto detail = detailTextLabel();
    detail->setFont(UXFont::preferredFontForTextStyle(UXFontTextStyleSubheadline));
    detail->setNumberOfLines(0);
    // Both branches set the text and the colour. Cells are reused, so a row that showed an error
    // in red would otherwise stay red for the next account.
    if (account->hasErrorState()) {
        detail->setText(L("CLINICAL_ACCOUNTS_ACCOUNT_ERROR"));
        detail->setTextColor(UXColor::systemRedColor());
    } else {
        detail->setText(account->subtitle());
        detail->setTextColor(UXColor::systemGrayColor());
    }
    const GRSize size{kAccountLogoSize, kAccountLogoSize};
    // The account's monogram stands in at once, so the row never shows an empty square while its logo loads.
    imageView()->setImage(QVClinicalSourcesDataProvider::_logoForFallbackSize(account->title(), kAccountLogoSize));
    if (!provider) return;
    token_ = provider->fetchLogoForBrandFallbackSizeCompletion(account->brand(), account->title(), kAccountLogoSize,
                                                               [KQ_WEAK_SELF, size](UXImageRef image) {
                                                                   auto cell = weakSelf.lock();
                                                                   // A missing image is ignored, which leaves the
                                                                   // monogram in place instead of blanking the square.
                                                                   if (!cell || !image) return;
                                                                   // The logo is brought to the same square as the
                                                                   // monogram, whatever its own dimensions, so the
                                                                   // texts beside it keep their position.
                                                                   cell->imageView()->setImage(UXImage::imageScaledToSizeScale(image, size, 0));
                                                               });
}

// ---- the page

void QVMedicalRecordCategoryViewController::registerNamedFactory() {
    // Both registries map the class name to the same constructor, so the page can be made from a
    // string by either route. The two lambdas differ only in how their profile parameter is
    // declared.
    QVRegisterNamedFactory("QVMedicalRecordCategoryViewController",
                           [](const std::shared_ptr<QVProfile>& profile) { return initWithProfile(profile); });
    QVDisplayTypeFactories::registerProfile("QVMedicalRecordCategoryViewController",
                                            [](const QVProfileRef& profile) { return initWithProfile(profile); });
}

namespace {
// The comma expression runs the registration while the program's static objects are initialised,
// then yields true. The value itself has no use, hence the attribute that silences the warning.
[[maybe_unused]] const bool registered = (QVMedicalRecordCategoryViewController::registerNamedFactory(), true);
}  // namespace

// Prepares the page's data before any view exists. The profile must be stored first, because the
// accounts are read through it, and the account list must be set before anyone asks hasAccounts().
std::shared_ptr<QVMedicalRecordCategoryViewController> QVMedicalRecordCategoryViewController::initWithProfile(std::shared_ptr<QVProfile> profile) {
    KQ_ASSERT_ON_QUEUE(KQQueue::main());
    auto page = std::shared_ptr<QVMedicalRecordCategoryViewController>(new QVMedicalRecordCategoryViewController());
    page->_initWithStyle(UXTableViewStyle::Grouped);
    page->profile_ = std::move(profile);
    page->setAccounts(page->profile_->clinicalSourcesDataProvider()->accountsForDisplay());
    page->navigationItem()->setTitle(L("HEALTH_RECORDS"));
    page->navigationItem()->setAllowsTwoLineLargeTitles(true);
    page->_loadCategories();
    return page;
}

// Ends what could still call back after the page is gone: the source request, the badge
// registration and the login observer. A token of -1 means no registration is active, which is the
// usual state once viewWillDisappear has run.
QVMedicalRecordCategoryViewController::~QVMedicalRecordCategoryViewController() {
    if (loadAuthorizationSourcesCancellationToken_) loadAuthorizationSourcesCancellationToken_->cancel();
    if (notifyToken_ != -1) KQKelpra::cancel(notifyToken_);
    KQNotificationCenter::defaultCenter().removeObserver(loginCompletionObserver_);
}

// Gives callbacks a reference that does not keep the page alive. It relies on shared_from_this, so
// a shared_ptr must already own the page, and it cannot be called from the constructor or
// destructor.
std::weak_ptr<QVMedicalRecordCategoryViewController> QVMedicalRecordCategoryViewController::weakPage() {
    return kq::as<QVMedicalRecordCategoryViewController>(shared_from_this());
}

// Sets the order of the category rows. The position in sortedCategories_ plus one is the table
// row, because row 0 is "All Records"; the cell method and the count updates both depend on that.
// It runs once, when the page is created.
void QVMedicalRecordCategoryViewController::_loadCategories() {
    auto categories = QVMedicalRecordDisplayItemProvider::allSupportedRecordCategories();
    // The comparison is by localized name and ignores case, so the order follows the user's
    // language. Stable sorting keeps categories with equal names in the provider's order.
    std::stable_sort(categories.begin(), categories.end(), [](const QVMedicalRecordCategoryRef& a, const QVMedicalRecordCategoryRef& b) {
        return KQLocalizedCaseInsensitiveCompare(a->displayName(), b->displayName()) < 0;
    });
    // Records of the other kind have a section of their own, UnknownRecords, and would show up
    // twice if they stayed in this list.
    std::erase_if(categories, [](const QVMedicalRecordCategoryRef& category) { return category->categoryType() == QVMedicalRecordCategoryTypeOtherRecords; });
    sortedCategories_ = std::move(categories);
}

// Replaces the accounts and drops the cached section list, since having accounts or not decides
// the whole layout. It does not refresh the table: the caller has to reload it, as reloadData
// does.
void QVMedicalRecordCategoryViewController::setAccounts(std::vector<XJClinicalAccountRef> accounts) {
    accounts_ = std::move(accounts);
    resetSectionsToDisplay();
}

void QVMedicalRecordCategoryViewController::setCountOfUnknownRecords(uint64_t count) {
    // Only a move to or from zero can add or remove the section, so going from 3 to 5 keeps the
    // cached list while 0 to 3 drops it. Dropping it before the new count is stored does no harm,
    // because the list is rebuilt on the next read.
    if ((count == 0) != (countOfUnknownRecords_ == 0)) resetSectionsToDisplay();
    countOfUnknownRecords_ = count;
}

// Builds the section order on first use and keeps it until it is reset. With accounts, no unknown
// records and some documents, the list is Categories, Accounts, AppAuthorization, Settings,
// Privacy, Documents. The returned reference points into the cache, so don't hold it across a
// reset.
const std::vector<QVMedicalRecordCategorySection>& QVMedicalRecordCategoryViewController::sectionsToDisplay() {
    if (!sectionsToDisplay_) {
        std::vector<Section> sections;
        if (hasAccounts()) {
            sections = {Section::Categories, Section::Accounts, Section::AppAuthorization};
            if (shouldShowUnknownRecords()) sections.push_back(Section::UnknownRecords);
            sections.push_back(Section::Settings);
            sections.push_back(Section::Privacy);
        }
        if (hasDocuments()) sections.push_back(Section::Documents);
        sectionsToDisplay_ = std::move(sections);
    }
    return *sectionsToDisplay_;
}

// Maps a table section to its kind. Without accounts the cached list is not consulted, as the
// table then has the single section 0. An index outside the list yields -1 cast to the enum
// instead of reading past the vector.
QVMedicalRecordCategorySection QVMedicalRecordCategoryViewController::_categoryForSection(int64_t section) {
    if (!hasAccounts()) return section == 0 ? Section::Categories : Section::UnknownRecords;
    const auto& sections = sectionsToDisplay();
    if (section < 0 || section >= int64_t(sections.size())) return static_cast<Section>(-1);
    return sections[size_t(section)];
}

// The reverse lookup, empty when the kind is not on screen. Without accounts Documents has no
// section either: it is a row of section 0, which _documentsRowIndexPath handles.
std::optional<int64_t> QVMedicalRecordCategoryViewController::_tableViewSectionForCategorySection(QVMedicalRecordCategorySection kind) {
    if (!hasAccounts()) return kind == Section::Categories ? std::optional<int64_t>(0) : std::nullopt;
    const auto& sections = sectionsToDisplay();
    auto it = std::find(sections.begin(), sections.end(), kind);
    if (it == sections.end()) return std::nullopt;
    return int64_t(it - sections.begin());
}

// Brings all state up to date and redraws the whole table. Accounts come first because the later
// steps ask hasAccounts(), and every field must be settled before the table reload asks for
// section and row counts.
void QVMedicalRecordCategoryViewController::reloadData() {
    setAccounts(profile_->clinicalSourcesDataProvider()->accountsForDisplay());
    _customizeTableViewForAccount();
    const auto counts = profile_->medicalRecordCountProvider();
    // Written straight to the field and not through setCDASampleCount, which would animate single
    // rows and sections. The full reload below makes that needless.
    CDASampleCount_ = counts ? counts->CDASampleCount().value_or(0) : 0;
    resetSectionsToDisplay();
    std::optional<int64_t> unknown;
    if (counts) unknown = counts->numberOfRecordsForCategory(QVMedicalRecordDisplayItemProvider::unknownRecordCategory());
    // An unknown count is taken as 0, and the clamp keeps a negative one from wrapping when cast:
    // -1 would become 18446744073709551615 and make the section appear.
    setCountOfUnknownRecords(uint64_t(std::max<int64_t>(0, unknown.value_or(0))));
    tableView()->reloadData();
    profile_->notificationManager()->resetHealthRecordsDataBadge();
    tableView()->setBackgroundColor(UXColor::groupTableViewBackgroundColor());
    // Runs last so that the bar matches the ingestion state. If the bar is already as wanted, the
    // call returns at once.
    _toggleDownloadIndicatorViewShowHideState(isDownloadingRecords());
}

void QVMedicalRecordCategoryViewController::_customizeTableViewForAccount() {
    tableView()->metrics().separatorStyle = hasAccounts() ? 1 : 0;
}

// Subscribes the page to record counts, ingestion state and finished logins. It belongs in
// viewDidLoad, which runs once; calling it on each appearance would subscribe the page again and
// again.
void QVMedicalRecordCategoryViewController::_setupObserver() {
    if (auto counts = profile_->medicalRecordCountProvider())
        counts->addObserver(kq::as<QVMedicalRecordCategoryViewController>(shared_from_this()));
    profile_->healthRecordsStore()->addIngestionStateListener(kq::as<QVMedicalRecordCategoryViewController>(shared_from_this()));
    // The login flow is presented over the page, which therefore does not appear again when it ends.
    loginCompletionObserver_ = KQNotificationCenter::defaultCenter().addObserver<QVMedicalRecordCategoryViewController>(
        weakPage(), QVClinicalOnboardingOauthViewControllerCompletionNotification, nullptr, KQQueue::main(),
        [](QVMedicalRecordCategoryViewController& page, const KQNotification& notification) {
            // A login notification that carries no account changes nothing in the list, so it
            // causes no reload.
            if (notification.userInfo.get(QVClinicalOnboardingOauthViewControllerCompletionNotificationAccount).objectAs<XJClinicalAccount>())
                page.reloadData();
        });
}

// Asks the store to fetch new records and logs a failure. The outcome is not used here, since
// progress arrives through the ingestion listener and new records through the count callbacks. The
// closure captures nothing and may outlive the page.
void QVMedicalRecordCategoryViewController::_triggerIngestion() {
    profile_->healthRecordsStore()->ingestHealthRecordsWithOptionsCompletion(0, [](bool success, KQErrorRef error) {
        if (!success) KQLogError(XJLogQuillmere(), "Error ingesting health records: %{public}@", error);
    });
}

// Reads the current state from the store instead of waiting for the next listener call, which
// comes when the state changes.
void QVMedicalRecordCategoryViewController::updateIngestionState() { setIngestionState(profile_->healthRecordsStore()->ingestionState()); }

// Takes the new state by value and moves to the main queue, where the page's fields and views are
// used. The field is set before the update method runs, so the indicator is judged by the new
// state.
void QVMedicalRecordCategoryViewController::healthRecordsIngestionStateDidChange(int64_t state) {
    auto weak = weakPage();
    KQOperationQueue::mainQueue()->addOperationWithBlock([weak, state] {
        auto page = weak.lock();
        if (!page) return;
        page->setIngestionState(state);
        page->updateForNewHealthRecordsIngestionState();
    });
}

void QVMedicalRecordCategoryViewController::updateForNewHealthRecordsIngestionState() {
    if (!hasAccounts()) return;
    _toggleDownloadIndicatorViewShowHideState(isDownloadingRecords());
}

// Slides the download bar in or out and makes room for it under the last row. showingIndicator_
// records the wanted state, not the animation's progress, so a reversal in mid-animation is
// accepted while a repeated request is not.
void QVMedicalRecordCategoryViewController::_toggleDownloadIndicatorViewShowHideState(bool show) {
    // Without this check a second show would add the bar's height to the bottom inset again,
    // leaving twice the gap under the last row.
    if (show == showingIndicator_) return;
    // A reversal starts from where the running animation stands, without its completion.
    if (downloadIndicatorAnimator_ && downloadIndicatorAnimator_->isRunning()) downloadIndicatorAnimator_->stopAnimation(true);
    auto table = tableView();
    auto weak = weakPage();
    if (show) {
        showingIndicator_ = true;
        // The bar can still be attached here if a hide was interrupted before its completion. Its
        // constraints are then still active, and changing the constant is enough to bring it back.
        if (!downloadIndicatorView_->superview()) {
            view()->addSubview(downloadIndicatorView_);
            // The constant starts at the bar's full height, which puts the bar just below the safe
            // area's bottom edge, out of view.
            downloadIndicatorBottomConstraint_ = downloadIndicatorView_->bottomAnchor().constraintEqualToAnchor(
                table->safeAreaLayoutGuide()->bottomAnchor(), QVMedicalRecordDownloadIndicatorHeight);
            downloadIndicatorConstraints_ = {
                downloadIndicatorBottomConstraint_,
                downloadIndicatorView_->leadingAnchor().constraintEqualToAnchor(table->leadingAnchor()),
                downloadIndicatorView_->trailingAnchor().constraintEqualToAnchor(table->trailingAnchor()),
                downloadIndicatorView_->heightAnchor().constraintEqualToConstant(QVMedicalRecordDownloadIndicatorHeight),
            };
            UXLayoutConstraint::activateConstraints(downloadIndicatorConstraints_);
            // Lays the bar out in its hidden place first. Otherwise it would have no starting
            // position, and the animation would move it from an empty frame.
            view()->layoutIfNeeded();
        }
        UXEdgeInsets inset = table->contentInset();
        // Zero lines the bar's bottom up with the safe area's bottom. The change takes visible
        // effect when layout runs inside the animation block.
        downloadIndicatorBottomConstraint_->setConstant(0);
        inset.bottom += QVMedicalRecordDownloadIndicatorHeight;
        // The final inset is computed beforehand and captured by value, so the block sets a fixed
        // target and does not add to whatever the table has when it runs. The scroll indicators
        // get the same inset to end above the bar.
        downloadIndicatorAnimator_ = UXStoppablePropertyAnimator::initWithDurationDampingRatioAnimations(0.25, 1.0, [weak, inset] {
            auto page = weak.lock();
            if (!page) return;
            page->tableView()->setContentInset(inset);
            page->tableView()->setScrollIndicatorInsets(inset);
            page->tableView()->layoutIfNeeded();
        });
    } else {
        showingIndicator_ = false;
        if (downloadIndicatorBottomConstraint_) downloadIndicatorBottomConstraint_->setConstant(QVMedicalRecordDownloadIndicatorHeight);
        UXEdgeInsets inset = table->contentInset();
        // The bottom inset is set to zero, not reduced by the bar's height, so any other bottom
        // inset on this table would be lost here.
        inset.bottom = 0;
        downloadIndicatorAnimator_ = UXStoppablePropertyAnimator::initWithDurationDampingRatioAnimations(0.25, 1.0, [weak, inset] {
            auto page = weak.lock();
            if (!page) return;
            page->tableView()->setContentInset(inset);
            page->tableView()->setScrollIndicatorInsets(inset);
            page->view()->layoutIfNeeded();
        });
        // Hiding alone needs a completion: the bar must stay attached until it has slid out. When
        // a show interrupts the hide, this block is skipped, and the show finds the bar still in
        // place.
        downloadIndicatorAnimator_->addCompletion([weak](UXViewAnimatingPosition) {
            auto page = weak.lock();
            if (!page) return;
            // Removing the bar keeps its constraints active: the next showing places it afresh.
            UXLayoutConstraint::deactivateConstraints(page->downloadIndicatorConstraints_);
            page->downloadIndicatorConstraints_.clear();
            page->downloadIndicatorView_->removeFromSuperview();
        });
    }
    downloadIndicatorAnimator_->startAnimation();
}

// Registers every cell and header kind, then creates the bar, then starts the work that can call
// back. The bar must exist before the observers are added, because an ingestion change may ask to
// show it.
void QVMedicalRecordCategoryViewController::viewDidLoad() {
    XJTableViewController::viewDidLoad();
    // What it presents over the current context stays over this page, not the tab bar around it.
    UXViewControllerSetDefinesPresentationContext(*this, true);
    auto& table = *tableView();
    // Wraps a maker of a concrete cell type into a function that returns the base cell pointer,
    // which spares each registration below from spelling out the conversion.
    auto cellFactory = [](auto make) {
        return [make](const std::string& identifier) -> std::shared_ptr<UXTableViewCell> { return make(identifier); };
    };
    table.registerCellFactoryForCellReuseIdentifier(
        cellFactory([](const std::string& id) { return QVMedicalRecordAppAuthorizationCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, id); }),
        kAppAuthorizationCell);
    table.registerCellFactoryForCellReuseIdentifier(
        cellFactory([](const std::string& id) { return QVMedicalRecordPathmateCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, id); }),
        kPathmateCell);
    table.registerCellFactoryForCellReuseIdentifier(
        cellFactory([](const std::string& id) { return QVMedicalRecordCategoryCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, id); }),
        kCategoryCell);
    table.registerCellFactoryForCellReuseIdentifier(
        cellFactory([](const std::string& id) { return QVMedicalRecordGroupableCell::make<QVMedicalRecordStandaloneImageCell>(id); }),
        kPathmateCDACell);
    // These four rows need nothing beyond a title, an accessory and perhaps an image, so they
    // share the platform's basic cell. Separate identifiers keep their reuse apart: the hidden
    // image view of the add-account row does not turn up in a settings row.
    for (const char* plain : {kSettingsCell, kPrivacyCell, kAddAccountCell, kNoSourcesCell})
        table.registerCellFactoryForCellReuseIdentifier(
            cellFactory([](const std::string& id) { return UXTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, id); }),
            plain);
    table.registerCellFactoryForCellReuseIdentifier(
        cellFactory([](const std::string& id) { return QVClinicalAccountCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Subtitle, id); }),
        QVClinicalAccountCell::defaultReuseIdentifier());
    table.registerHeaderFooterFactoryForReuseIdentifier(
        [](const std::string& id) -> std::shared_ptr<UXTableViewHeaderFooterView> { return QVMedicalRecordCategoriesHeaderFooterView::initWithReuseIdentifier(id); },
        kCategoriesHeaderFooter);
    table.registerHeaderFooterFactoryForReuseIdentifier(
        [](const std::string& id) { return UXTableViewHeaderFooterView::initWithReuseIdentifier(id); }, kHeader);
    // The introduction card and the account rows are as tall as their constrained content, as self-sizing
    // rows are on the platform; plain rows keep the standard height.
    table.metrics().automaticRowHeight = true;
    downloadIndicatorView_ = QVMedicalRecordCategoriesDownloadIndicatorView::initWithFrame({});
    downloadIndicatorView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    _loadAuthorizationSources();
    _setupObserver();
    // Started after the observers are in place, so that the state changes this ingestion causes
    // are heard.
    _triggerIngestion();
}

// The ingestion state is refreshed before reloadData, whose last step shows or hides the bar by
// it. The badge work starts here and is undone in viewWillDisappear, so it lasts as long as the
// page is on screen.
void QVMedicalRecordCategoryViewController::viewWillAppear(bool animated) {
    XJTableViewController::viewWillAppear(animated);
    updateIngestionState();
    _configureNavigationItems();
    reloadData();
    beginSupressingBadgeUpdates();
    startBackgroundUpdatesOfBadgesSoWeCanClearThem();
}

void QVMedicalRecordCategoryViewController::viewDidAppear(bool animated) {
    _updateActivityForViewDidAppear();
    XJTableViewController::viewDidAppear(animated);
    // Account errors wait until the page has appeared, since a page can present others only once
    // it is on screen. The accounts are the ones reloadData fetched in viewWillAppear.
    QVClinicalAccountErrorManager::presentErrorsIfNecessaryForAccounts(accounts_, profile_->healthStore(), profile_->clinicalSourcesDataProvider());
}

void QVMedicalRecordCategoryViewController::viewWillDisappear(bool animated) {
    XJTableViewController::viewWillDisappear(animated);
    // The flag is set on the class and not on this page's manager, so leaving it on would hold
    // back badge notifications for other screens as well.
    QVNotificationManager::setSuppressBadgeNotifications(false);
    if (notifyToken_ != -1) KQKelpra::cancel(notifyToken_);
    // Back to -1 so that the next appearance registers again;
    // startBackgroundUpdatesOfBadgesSoWeCanClearThem returns early for any other value.
    notifyToken_ = -1;
}

// Turns the manager's badge notifications off before writing the zero badge, so that the write
// falls under the suppression. Other screens learn of the change from the notification posted in
// the completion.
void QVMedicalRecordCategoryViewController::beginSupressingBadgeUpdates() {
    KQLogDefault(XJLogHealthRecords(), "Supressing badge updates");
    QVNotificationManager::setSuppressBadgeNotifications(true);
    profile_->notificationManager()->setBadgeForDomainCompletion(
        XJBadge::zeroBadge(), QVHealthRecordsNotificationDomain, [](bool success, KQErrorRef error) {
            if (!success) KQLogError(XJLogHealthRecords(), "Failed to reset Rivora Records badge with error: %{public}@", error);
            // The manager's own reposting is suppressed: tell other screens here.
            KQOperationQueue::mainQueue()->addOperationWithBlock([] {
                KQLogDefault(XJLogHealthRecords(), "Badge set to zero - notifying");
                KQNotificationCenter::defaultCenter().postNotificationName(QVNotificationManagerBadgesDidUpdateNotificationName);
            });
        });
}

// While the page is visible, clears the records badge whenever it is raised anew, as the user is
// already looking at the records. The closures need the profile and not the page, and they hold it
// weakly.
void QVMedicalRecordCategoryViewController::startBackgroundUpdatesOfBadgesSoWeCanClearThem() {
    if (notifyToken_ != -1) return;
    std::weak_ptr<QVProfile> weakProfile = profile_;
    const int token = KQKelpra::registerDispatch(kXJHealthAppBadgesDidUpdateNotification, KQQueue::main(), [weakProfile](int) {
        auto profile = weakProfile.lock();
        if (!profile) return;
        profile->healthStore()->badgeForDomainCompletion(QVHealthRecordsNotificationDomain, [weakProfile](XJBadgeRef badge, KQErrorRef) {
            auto profile = weakProfile.lock();
            // A badge that is already zero ends the chain. Without this test, a reset that itself
            // announces a badge update would start another reset, and so on.
            if (!profile || !badge || badge->isEqual(*XJBadge::zeroBadge())) return;
            KQLogDefault(XJLogHealthRecords(), "Clearing badge");
            profile->notificationManager()->resetHealthRecordsDataBadge();
        });
    });
    // A failed registration leaves the field at -1, so the next appearance tries again and no
    // invalid token is ever cancelled.
    if (token != KQKelpra::kInvalidToken) notifyToken_ = token;
}

// Fetches the apps that need permission for clinical data. Each call cancels the request before it
// and captures a token of its own, so a late answer to an old request cannot replace the newer
// list.
void QVMedicalRecordCategoryViewController::_loadAuthorizationSources() {
    KQ_ASSERT_ON_QUEUE(KQQueue::main());
    if (loadAuthorizationSourcesCancellationToken_) loadAuthorizationSourcesCancellationToken_->cancel();
    auto token = QVCancellationToken::init();
    loadAuthorizationSourcesCancellationToken_ = token;
    std::vector<std::string> types;
    // All clinical types are asked about together, so an app is listed even if it wants just one
    // of them.
    for (const auto& type : XJClinicalType::allTypes()) types.push_back(type->identifier());
    auto weak = weakPage();
    xj_fetchSortedAppSourcesRequiringAuthorizationForTypesWithCompletion(
        *profile_->healthStore(), std::move(types), [weak, token](std::optional<std::vector<XJSourceRef>> sources, KQErrorRef error) {
            KQQueue::main()->async([weak, token, sources = std::move(sources), error] {
                // Checked on the main queue, where this method also does its cancelling, so the
                // token cannot be cancelled by a newer call between the test and the assignment
                // below.
                if (token->isCancelled()) return;
                auto page = weak.lock();
                if (!page) return;
                // A failure keeps the list already shown. An empty list is a success and is
                // stored, after which the section shows its "NONE" row.
                if (!sources) {
                    KQLogError(XJLogQuillmere(), "Failed to fetch sorted app sources requiring authorization with error: %{public}@", error);
                    return;
                }
                page->authorizationSources_ = sources;
                page->resetSectionsToDisplay();
                page->tableView()->reloadData();
            });
        });
}

// ---- documents

std::optional<int64_t> QVMedicalRecordCategoryViewController::_currentCDASectionNumber() {
    // Without accounts the documents are a row of section 0, so that section is the answer and the
    // caller deletes a row instead of a section.
    if (!hasAccounts()) return 0;
    return _tableViewSectionForCategorySection(Section::Documents);
}

// Finds where a Documents section would go: right after the last listed section whose kind
// compares below Documents. If five sections are listed and all compare below it, the last match
// is at 4 and the result is 5.
int64_t QVMedicalRecordCategoryViewController::_cdaSectionInsertIndex() {
    if (!hasAccounts()) return 0;
    int64_t index = 0;
    const auto& sections = sectionsToDisplay();
    for (size_t i = 0; i < sections.size(); ++i)
        if (sections[i] < Section::Documents) index = int64_t(i) + 1;
    return index;
}

// Locates the row that shows the document count in either layout: second row of the single section
// without accounts, or the first row of the Documents section with them. Empty when no such row is
// on screen.
std::optional<UXIndexPath> QVMedicalRecordCategoryViewController::_documentsRowIndexPath() {
    if (!hasDocuments()) return std::nullopt;
    if (!hasAccounts()) return UXIndexPath{0, 1};
    auto section = _tableViewSectionForCategorySection(Section::Documents);
    if (!section) return std::nullopt;
    return UXIndexPath{*section, 0};
}

// Stores the document count and animates the difference. From 0 to 3 it inserts, from 3 to 0 it
// deletes, and from 3 to 5 it reloads the one row. The table must agree with the old count on
// entry, because the batch update compares the rows before and after.
void QVMedicalRecordCategoryViewController::setCDASampleCount(int64_t count) {
    if (count == CDASampleCount_) return;
    auto& table = *tableView();
    if (CDASampleCount_ <= 0 && count > 0) {
        // Worked out before the count changes, from the sections as they stand without Documents.
        const int64_t index = _cdaSectionInsertIndex();
        CDASampleCount_ = count;
        // The cached list must be dropped before the batch update, in which the table asks for its
        // new section count. A stale list would not match the insertion, and the table would
        // reject the update.
        resetSectionsToDisplay();
        table.performBatchUpdatesCompletion(
            [&] {
                if (hasAccounts()) table.insertSectionsWithRowAnimation({index}, UXTableViewRowAnimation::Top);
                else table.insertRowsAtIndexPathsWithRowAnimation({UXIndexPath{0, 1}}, UXTableViewRowAnimation::Top);
            },
            nullptr);
    } else if (CDASampleCount_ > 0 && count <= 0) {
        // Looked up first, since a deletion is given by the index the section had before the
        // update. Once the count is zero the list no longer holds it.
        const auto section = _currentCDASectionNumber();
        CDASampleCount_ = 0;
        resetSectionsToDisplay();
        if (!section) return;
        table.performBatchUpdatesCompletion(
            [&] {
                if (hasAccounts()) table.deleteSectionsWithRowAnimation({*section}, UXTableViewRowAnimation::Fade);
                else table.deleteRowsAtIndexPathsWithRowAnimation({UXIndexPath{0, 1}}, UXTableViewRowAnimation::Top);
            },
            nullptr);
    } else {
        CDASampleCount_ = count;
        // The section stays where it is, so reloading its row is enough. There is nothing to
        // reload when the count was not positive before or after.
        if (auto path = _documentsRowIndexPath())
            table.performBatchUpdatesCompletion([&] { table.reloadRowsAtIndexPathsWithRowAnimation({*path}, UXTableViewRowAnimation::None); },
                                                nullptr);
    }
}

// ---- count updates

std::shared_ptr<UXTableViewCell> QVMedicalRecordCategoryViewController::_visibleCell(std::optional<UXIndexPath> path) {
    // Gives the cell for a path if it is on screen, and null for an empty path or a row out of
    // view. Callers may skip such rows, because tableViewCellForRowAtIndexPath reads the current
    // count when the row is next built.
    if (!path) return nullptr;
    const auto visible = tableView()->indexPathsForVisibleRows();
    if (std::find(visible.begin(), visible.end(), *path) == visible.end()) return nullptr;
    return tableView()->cellForRowAtIndexPath(*path);
}

void QVMedicalRecordCategoryViewController::_updateCountInCategoryCell(const std::shared_ptr<UXTableViewCell>& cell,
                                                                      const QVMedicalRecordCategoryRef& category) {
    if (!cell) return;
    const auto counts = profile_->medicalRecordCountProvider();
    // An unknown count clears the label, so an old number does not remain beside the category.
    cell->detailTextLabel()->setText(decimal(counts ? counts->numberOfRecordsForCategory(category) : std::nullopt));
}

// Updates the counts in place without a full reload, which would disturb scrolling. The category
// list is copied into the block, since the reference is good only during this call.
void QVMedicalRecordCategoryViewController::medicalRecordCountProviderDidUpdateCountForCategories(
    QVMedicalRecordCountProvider&, const std::vector<QVMedicalRecordCategoryRef>& categories) {
    auto weak = weakPage();
    KQQueue::main()->async([weak, categories] {
        auto page = weak.lock();
        if (!page) return;
        const auto counts = page->profile_->medicalRecordCountProvider();
        const auto& unknown = QVMedicalRecordDisplayItemProvider::unknownRecordCategory();
        const bool unknownChanged = std::any_of(categories.begin(), categories.end(), [&](const auto& c) {
            return c && c->categoryType() == QVMedicalRecordCategoryTypeOtherRecords;
        });
        auto& table = *page->tableView();
        if (unknownChanged) {
            // The section's place before and after the new count decides what to animate. Going
            // from 0 to 4 gives none and then 3, after Categories, Accounts and AppAuthorization,
            // so section 3 is inserted. From 4 to 0 it deletes section 3, and from 4 to 6 only the
            // label changes.
            const auto before = page->_tableViewSectionForCategorySection(Section::UnknownRecords);
            page->setCountOfUnknownRecords(uint64_t(std::max<int64_t>(0, counts->numberOfRecordsForCategory(unknown).value_or(0))));
            const auto after = page->_tableViewSectionForCategorySection(Section::UnknownRecords);
            if (!before && after)
                table.performBatchUpdatesCompletion([&] { table.insertSectionsWithRowAnimation({*after}, UXTableViewRowAnimation::Top); }, nullptr);
            else if (before && !after)
                table.performBatchUpdatesCompletion([&] { table.deleteSectionsWithRowAnimation({*before}, UXTableViewRowAnimation::Fade); }, nullptr);
            else if (before && after)
                page->_updateCountInCategoryCell(page->_visibleCell(UXIndexPath{*after, 0}), unknown);
        }
        // Looked up after any insertion or deletion above, so the index fits the table as it is
        // now.
        const auto section = page->_tableViewSectionForCategorySection(Section::Categories);
        if (!section || !page->hasAccounts()) return;
        for (const auto& category : categories) {
            auto it = std::find(page->sortedCategories_.begin(), page->sortedCategories_.end(), category);
            // Categories without a row in this section are passed over, among them the other
            // records, which _loadCategories removed and the block above has handled.
            if (it == page->sortedCategories_.end()) continue;
            // Row 0 is "All Records", so a category's row is one past its index: the third one, at
            // index 2, is in row 3.
            const int64_t row = int64_t(it - page->sortedCategories_.begin()) + 1;
            page->_updateCountInCategoryCell(page->_visibleCell(UXIndexPath{*section, row}), category);
        }
    });
}

void QVMedicalRecordCategoryViewController::medicalRecordCountProviderDidUpdateCountForSampleTypes(
    QVMedicalRecordCountProvider&, const std::vector<XJObjectTypeRef>& sampleTypes) {
    // Of all the sample types reported, just the CDA documents have a count that this method
    // shows; the other types end the call before anything is queued.
    const bool documents = std::any_of(sampleTypes.begin(), sampleTypes.end(),
                                       [](const auto& type) { return type && type->identifier() == XJDocumentTypeIdentifierCDA; });
    if (!documents) return;
    auto weak = weakPage();
    KQQueue::main()->async([weak] {
        auto page = weak.lock();
        if (!page) return;
        const auto count = page->profile_->medicalRecordCountProvider()->CDASampleCount();
        // The setter takes an unknown count as 0, which removes the documents row or section if
        // there was one.
        page->setCDASampleCount(count.value_or(0));
        // The path is asked for after the setter, which may have added or removed the row. The
        // setter returns early when the number is unchanged, so the label is written here in
        // either case.
        if (auto cell = page->_visibleCell(page->_documentsRowIndexPath())) {
            // The row is a standalone image cell without accounts and a plain category cell with
            // them. The standalone cell takes a string, so an unknown count becomes empty text.
            if (auto standalone = kq::as<QVMedicalRecordStandaloneImageCell>(cell)) standalone->setDetail(decimal(count).value_or(""));
            else cell->detailTextLabel()->setText(decimal(count));
        }
    });
}

void QVMedicalRecordCategoryViewController::medicalRecordCountProviderDidUpdateAllRecordsCount(QVMedicalRecordCountProvider&) {
    auto weak = weakPage();
    KQQueue::main()->async([weak] {
        auto page = weak.lock();
        if (!page || !page->hasAccounts()) return;
        const auto section = page->_tableViewSectionForCategorySection(Section::Categories);
        if (!section) return;
        // Row 0 of the Categories section is the "All Records" row, whose total is separate from
        // the counts per category.
        if (auto cell = page->_visibleCell(UXIndexPath{*section, 0}))
            cell->detailTextLabel()->setText(decimal(page->profile_->medicalRecordCountProvider()->allRecordsCount()));
    });
}

// ---- table

int64_t QVMedicalRecordCategoryViewController::numberOfSectionsInTableView(UXTableView&) {
    // The documents are a row of the single section in this layout, so the section list, which
    // names Documents as a section, is not used.
    if (!hasAccounts()) return 1;
    return int64_t(sectionsToDisplay().size());
}

// Must agree with the cell method, which falls through to its extra rows once the index passes the
// end of a list.
int64_t QVMedicalRecordCategoryViewController::tableViewNumberOfRowsInSection(UXTableView&, int64_t section) {
    if (!hasAccounts()) return hasDocuments() ? 2 : 1;
    switch (_categoryForSection(section)) {
    // One more than the categories, for "All Records" at the top.
    case Section::Categories: return int64_t(sortedCategories_.size()) + 1;
    // One more than the accounts, for the row at the end that adds an account.
    case Section::Accounts: return int64_t(accounts_.size()) + 1;
    // At least one row, so that "NONE" has a place while the sources load or when there are none:
    // 0 sources give 1 row and 3 give 3.
    case Section::AppAuthorization: return std::max<int64_t>(1, authorizationSources_ ? int64_t(authorizationSources_->size()) : 0);
    default: return 1;
    }
}

// Shared by the category, unknown-record and document rows. All the parts are set each time, since
// a reused cell still holds the previous row's title, image and count.
std::shared_ptr<UXTableViewCell> QVMedicalRecordCategoryViewController::_categoryCell(UXTableView& table, const std::string& title,
                                                                                    UXImageRef image, std::optional<int64_t> count) {
    auto cell = table.dequeueReusableCellWithIdentifier(kCategoryCell);
    cell->textLabel()->setText(title);
    cell->imageView()->setImage(std::move(image));
    cell->setAccessoryType(UXTableViewCellAccessoryType::DisclosureIndicator);
    cell->detailTextLabel()->setText(decimal(count));
    return cell;
}

// Picks the cell by layout first, then by section kind. Rows are taken from the same lists that
// gave the row counts, so a list that changes without a table update would lead to the wrong row.
std::shared_ptr<UXTableViewCell> QVMedicalRecordCategoryViewController::tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    const auto counts = profile_->medicalRecordCountProvider();
    auto count = [&](const QVMedicalRecordCategoryRef& category) {
        return counts ? counts->numberOfRecordsForCategory(category) : std::nullopt;
    };
    if (!hasAccounts()) {
        if (path.row == 0) {
            auto cell = kq::as<QVMedicalRecordPathmateCell>(table.dequeueReusableCellWithIdentifier(kPathmateCell));
            // The introduction card reports back to the page, which acts as its delegate; the row
            // itself cannot be selected.
            cell->setDelegate(kq::as<QVMedicalRecordCategoryViewController>(shared_from_this()));
            return cell;
        }
        auto cell = kq::as<QVMedicalRecordStandaloneImageCell>(table.dequeueReusableCellWithIdentifier(kPathmateCDACell));
        cell->setTitle(L("CLINICAL_DOCUMENTS"));
        cell->setTitleImage(XJHealthInterfaceImageNamed("zeroruzata_glyph_documents"));
        cell->setShowDisclosureIndicator(true);
        // The documents row stands alone below the card, so it is given the placement of a single
        // cell.
        cell->setIntendedPlacement(QVMedicalRecordCellPlacementSingle);
        cell->setDetail(decimal(counts ? counts->CDASampleCount() : std::nullopt).value_or(""));
        return cell;
    }
    switch (_categoryForSection(path.section)) {
    case Section::Categories:
        if (path.row == 0)
            return _categoryCell(table, L("ALL_RECORDS"), XJHealthInterfaceImageNamed("health_records_all_records"),
                                 counts ? counts->allRecordsCount() : std::nullopt);
        // The subtraction undoes the "All Records" row. Row 0 has already returned by now, so the
        // index cannot be negative when it is cast to an unsigned type.
        if (size_t(path.row - 1) < sortedCategories_.size()) {
            const auto& category = sortedCategories_[size_t(path.row - 1)];
            return _categoryCell(table, category->displayName(), category->displayImage(), count(category));
        }
        break;
    case Section::Accounts:
        // Rows past the end of the accounts are the add-account row. With 2 accounts, rows 0 and 1
        // are accounts and row 2 adds one.
        if (size_t(path.row) < accounts_.size()) {
            auto cell = kq::as<QVClinicalAccountCell>(table.dequeueReusableCellWithIdentifier(QVClinicalAccountCell::defaultReuseIdentifier()));
            cell->configureWithAccountDataProvider(accounts_[size_t(path.row)], profile_->clinicalSourcesDataProvider());
            return cell;
        } else {
            auto cell = table.dequeueReusableCellWithIdentifier(kAddAccountCell);
            cell->setAccessoryType(UXTableViewCellAccessoryType::None);
            cell->imageView()->setImage(XJBrandImageManager::standardTableViewCellSpacerImage());
            // The spacer only sets the title where the accounts' names start; it has nothing to show.
            cell->imageView()->setHidden(true);
            cell->textLabel()->setText(L("CLINICAL_ACCOUNTS_ADD_BUTTON"));
            cell->textLabel()->setTextColor(XJHealthKeyColor());
            return cell;
        }
    case Section::AppAuthorization:
        // Covers both a list that has not arrived and one that is empty: either way row 0 falls to
        // the "NONE" cell.
        if (authorizationSources_ && size_t(path.row) < authorizationSources_->size()) {
            auto cell = kq::as<QVMedicalRecordAppAuthorizationCell>(table.dequeueReusableCellWithIdentifier(kAppAuthorizationCell));
            cell->setSource((*authorizationSources_)[size_t(path.row)]);
            return cell;
        } else {
            auto cell = table.dequeueReusableCellWithIdentifier(kNoSourcesCell);
            cell->setAccessoryType(UXTableViewCellAccessoryType::None);
            cell->textLabel()->setFont(UXFont::preferredFontForTextStyle(UXFontTextStyleBody));
            cell->textLabel()->setText(QVLocalizedString("NONE"));
            cell->textLabel()->setTextColor(UXColor::lightGrayColor());
            return cell;
        }
    case Section::UnknownRecords: {
        const auto& unknown = QVMedicalRecordDisplayItemProvider::unknownRecordCategory();
        return _categoryCell(table, unknown->displayName(), unknown->displayImage(), count(unknown));
    }
    case Section::Settings: {
        auto cell = table.dequeueReusableCellWithIdentifier(kSettingsCell);
        cell->setAccessoryType(UXTableViewCellAccessoryType::DisclosureIndicator);
        cell->textLabel()->setText(L("CLINICAL_ACCOUNTS_SETTINGS_TITLE"));
        return cell;
    }
    case Section::Privacy: {
        auto cell = table.dequeueReusableCellWithIdentifier(kPrivacyCell);
        cell->setAccessoryType(UXTableViewCellAccessoryType::DisclosureIndicator);
        cell->textLabel()->setText(L("HEALTH_RECORDS_LEARN_MORE"));
        return cell;
    }
    case Section::Documents:
        return _categoryCell(table, L("CLINICAL_DOCUMENTS"), XJHealthInterfaceImageNamed("zeroruzata_glyph_documents"),
                             counts ? counts->CDASampleCount() : std::nullopt);
    }
    // Reached when a category row lies past the list or the section matches no case. The table
    // must get some cell for each row it asks about, so this returns an error cell instead of
    // null.
    return XJErrorTableViewCell::initWithClassName(className());
}

std::optional<std::string> QVMedicalRecordCategoryViewController::tableViewTitleForHeaderInSection(UXTableView&, int64_t section) {
    if (!hasAccounts()) return std::nullopt;
    // Just the accounts and the app sections have titles. The header view method asks here for its
    // text, so titles need changing in this one place.
    switch (_categoryForSection(section)) {
    case Section::Accounts: return L("CLINICAL_ACCOUNTS_VIEW_RECORDS_HEADER");
    case Section::AppAuthorization: return L("CLINICAL_DATA_SHARING_TITLE");
    default: return std::nullopt;
    }
}

// Gives the gap above each section. Titled sections return no value, which leaves the height to
// the table, while untitled ones get a fixed 22 points of spacing. Categories, the first section,
// gets none.
std::optional<double> QVMedicalRecordCategoryViewController::tableViewHeightForHeaderInSectionOfTable(UXTableView&, int64_t section) {
    if (!hasAccounts()) return 0.0;
    switch (_categoryForSection(section)) {
    case Section::Categories: return 0.0;
    case Section::Accounts:
    case Section::AppAuthorization: return std::nullopt;
    default: return 22.0;
    }
}

std::shared_ptr<UXView> QVMedicalRecordCategoryViewController::tableViewViewForHeaderInSection(UXTableView& table, int64_t section) {
    if (hasAccounts() && _categoryForSection(section) == Section::Categories) return nullptr;
    auto header = table.dequeueReusableHeaderFooterViewWithIdentifier(kHeader);
    // An untitled section still sets an empty text, because a reused header would otherwise keep
    // the title of the section it served before.
    header->textLabel()->setText(tableViewTitleForHeaderInSection(table, section).value_or(""));
    return header;
}

// Two sections carry an explanation below them: unknown records, and the apps that share clinical
// data.
std::optional<std::string> QVMedicalRecordCategoryViewController::tableViewTitleForFooterInSection(UXTableView&, int64_t section) {
    if (!hasAccounts()) return std::nullopt;
    switch (_categoryForSection(section)) {
    case Section::UnknownRecords: return L("UNKNOWN_RECORDS_VIEW_FOOTER");
    case Section::AppAuthorization: return L("CLINICAL_DATA_SHARING_EXPLANATION");
    default: return std::nullopt;
    }
}

// Follows the selection rule below, so a row that cannot be selected does not light up under the
// finger either.
bool QVMedicalRecordCategoryViewController::tableViewShouldHighlightRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    return tableViewWillSelectRowAtIndexPath(table, path).has_value();
}

// Returning no path refuses the selection. Without accounts this applies to the introduction card
// in row 0, while the documents row beneath it can be chosen.
std::optional<UXIndexPath> QVMedicalRecordCategoryViewController::tableViewWillSelectRowAtIndexPath(UXTableView&, UXIndexPath path) {
    if (!hasAccounts()) return path.row == 0 ? std::nullopt : std::optional(path);
    // The "NONE" row stands for no app, so there is nothing to open. The test matches the one that
    // produced the row: the list is either not loaded or empty.
    if (_categoryForSection(path.section) == Section::AppAuthorization && (!authorizationSources_ || authorizationSources_->empty()))
        return std::nullopt;
    return path;
}
