/*
 * Builds the clinical settings page, the list of collected analytics files behind it, and one
 * app's authorization page. The settings page registers the cells and the footer, and its two
 * sections dequeue them by the same identifiers, so registration in viewDidLoad has to come first.
 * Rows that lead elsewhere carry a view controller class, and the page is created from it when the
 * row is tapped. The opt-in choice is read from and written to a daemon preference, and the
 * results that change the screen return on the main queue through weak references.
 */
#include "health/ViewControllers/Clinical/Account/QVClinicalSettingsViewController.h"

#include <fstream>
#include <sstream>

#include "health/QVProfile.h"
#include "health/Utilities/QVUtilities.h"
#include "health/ViewControllers/DataCollection/QVDataCollectionOptIns.h"
#include "platform/core/KQAssert.h"
#include "platform/core/KQException.h"
#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"
#include "platform/core/KQString.h"
#include "platform/dispatch/KQOperationQueue.h"
#include "platform/kits/healthinterface/XJFullScreenTextViewController.h"
#include "platform/kits/healthinterface/XJHealthInterfaceColors.h"
#include "platform/kits/healthinterface/XJHealthInterfaceStrings.h"
#include "platform/launch/AWApplicationWorkspace.h"
#include "platform/log/KQLog.h"
#include "platform/stores/health/XJClinicalDataCollection.h"
#include "platform/stores/health/XJLogs.h"
#include "platform/stores/health/XJSensitiveLogItem.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXLayoutConstraint.h"
#include "platform/ui/UXNavigationController.h"

KQ_REGISTER_CLASS(QVClinicalSettingsViewController)
KQ_REGISTER_CLASS(QVClinicalSettingsOptInSection)
KQ_REGISTER_CLASS(QVClinicalSettingsAboutSection)
KQ_REGISTER_CLASS(QVClinicalSettingsViewAnalyticsDataCell)
KQ_REGISTER_CLASS(QVClinicalSettingsOptInLayout)
KQ_REGISTER_CLASS(QVClinicalSettingsViewAnalyticsDataViewControllerFileCell)
KQ_REGISTER_CLASS(QVClinicalSettingsViewAnalyticsDataViewController)
KQ_REGISTER_CLASS(QVClinicalAuthorizationSettingsViewController)

namespace {

std::string L(const std::string& key) { return XJHealthInterfaceClinicalLocalizedString(key); }

// The same constants are used to register and to dequeue, so the two sides can't drift apart.
const char kOptInCell[] = "_OptInCell";
const char kOptInFooter[] = "_OptInSectionFooterCell";

// For "/a/b/report.json" the last slash is at index 4, so the result starts at 5 and is
// "report.json". A path without a slash comes back whole, and one that ends in a slash gives an
// empty string.
std::string lastPathComponent(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Returns the whole file as text, or nothing. A file that can't be opened and one that isn't valid
// UTF-8 give the same empty result, so the caller has one case to handle.
std::optional<std::string> readUTF8(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    // For an empty file this sets the fail bit on text, not on in, so the file isn't mistaken for
    // one that can't be read.
    text << in.rdbuf();
    if (in.bad()) return std::nullopt;
    // Bytes that are not text read as none, as a file that cannot be read.
    std::string bytes = text.str();
    if (!KQString::isValidUTF8(bytes)) return std::nullopt;
    return bytes;
}

}  // namespace

// ---- the page

std::shared_ptr<QVClinicalSettingsViewController> QVClinicalSettingsViewController::initWithStyleProfile(UXTableViewStyle style,
                                                                                                       std::shared_ptr<QVProfile> profile) {
    auto page = std::shared_ptr<QVClinicalSettingsViewController>(new QVClinicalSettingsViewController());
    page->_initWithStyleProfile(style, std::move(profile));
    return page;
}

std::vector<const KQClass*> QVClinicalSettingsViewController::tableViewSectionClasses() const {
    // The opt-in section has to stay first: tableViewViewForFooterInSection attaches the opt-in
    // footer to section 0 by number.
    return {QVClinicalSettingsOptInSection::kqClass(), QVClinicalSettingsAboutSection::kqClass()};
}

void QVClinicalSettingsViewController::viewDidLoad() {
    QVHealthTableViewController::viewDidLoad();
    navigationItem()->setTitle(L("CLINICAL_ACCOUNTS_SETTINGS_TITLE"));
    navigationItem()->setLargeTitleDisplayMode(2);
    auto layout = QVClinicalSettingsOptInLayout::init();
    // The page answers link taps in the footer. The delegate is set on the layout before any
    // footer is made, because instantiate copies it into each text view.
    layout->setTextViewDelegate(std::dynamic_pointer_cast<UXTextViewDelegate>(shared_from_this()));
    auto& table = *tableView();
    // The factory holds the layout, which keeps it alive after this method returns. Each footer
    // the table asks for is built anew, and the first view of the result is used.
    table.registerHeaderFooterFactoryForReuseIdentifier(
        [layout](const std::string&) -> std::shared_ptr<UXTableViewHeaderFooterView> {
            auto views = layout->instantiate();
            return views.empty() ? nullptr : kq::as<UXTableViewHeaderFooterView>(views.front());
        },
        kOptInFooter);
    table.registerCellFactoryForCellReuseIdentifier(
        [](const std::string& id) { return UXTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, id); }, kOptInCell);
    // Both sections dequeue this cell: the opt-in section for its analytics row and the about
    // section for its single row.
    table.registerCellFactoryForCellReuseIdentifier(
        [](const std::string& id) -> std::shared_ptr<UXTableViewCell> { return QVClinicalSettingsViewAnalyticsDataCell::initWithReuseIdentifier(id); },
        QVClinicalSettingsViewAnalyticsDataCell::defaultReuseIdentifier());
}

std::shared_ptr<UXView> QVClinicalSettingsViewController::tableViewViewForFooterInSection(UXTableView& table, int64_t section) {
    // The footer explains the opt-in switch, so the about section gets none.
    if (section != 0) return nullptr;
    return table.dequeueReusableHeaderFooterViewWithIdentifier(kOptInFooter);
}

bool QVClinicalSettingsViewController::textViewShouldInteractWithURLInRangeInteraction(UXTextView&, const KQURL&, UXRange,
                                                                                        UXTextItemInteraction) {
    // Only the fixed settings address opens, whatever the text holds; the
    // answer is NO so the text view does not open the link a second time.
    AWApplicationWorkspace::defaultWorkspace()->openTrustedURLWithOptions(QVClinicalSettingsShareHealthDataSettingsURL, {});
    return false;
}

// ---- opt-in section

void QVClinicalSettingsOptInSection::viewWillAppear(bool animated) {
    QVTableViewSection::viewWillAppear(animated);
    // Asked again on every appearance, so a choice changed elsewhere shows up when the page
    // returns.
    _fetchOptInStatus();
}

std::optional<std::string> QVClinicalSettingsOptInSection::titleForHeader() { return L("CLINICAL_ACCOUNTS_SETTINGS_OPT_IN_HEADER"); }

std::shared_ptr<UXTableViewCell> QVClinicalSettingsOptInSection::cellForRowTable(uint64_t row, UXTableView& table) {
    // Row 1 leads to the collected data; every other row is built as the switch.
    if (row == 1) {
        auto cell = kq::as<QVClinicalSettingsViewAnalyticsDataCell>(
            table.dequeueReusableCellWithIdentifier(QVClinicalSettingsViewAnalyticsDataCell::defaultReuseIdentifier()));
        cell->textLabel()->setText(L("CLINICAL_ACCOUNTS_SETTINGS_VIEW_ANALYTICS_DATA"));
        // Only the class is stored. The page itself is created in
        // didSelectRowRepresentedByCellWithCompletion, so showing the row costs no page.
        cell->setViewControllerClass(QVClinicalSettingsViewAnalyticsDataViewController::kqClass());
        return cell;
    }
    auto cell = table.dequeueReusableCellWithIdentifier(kOptInCell);
    cell->textLabel()->setText(L("CLINICAL_ACCOUNTS_SETTINGS_OPT_IN_SWITCH_TITLE"));
    // Tapping this row does nothing by itself; the switch alone changes the setting.
    cell->setSelectionStyle(UXTableViewCellSelectionStyle::None);
    // A new switch for each request, so a reused cell doesn't collect a second change handler. Its
    // position comes from optIn_, which _fetchOptInStatus fills in.
    auto toggle = UXSwitch::init();
    toggle->setOnAnimated(optIn_, false);
    // The switch outlives this call inside the cell, and a strong capture would tie the section's
    // life to it.
    std::weak_ptr<QVClinicalSettingsOptInSection> weak = kq::as<QVClinicalSettingsOptInSection>(shared_from_this());
    toggle->addActionForControlEvents(
        [weak](UXControl& control) {
            if (auto section = weak.lock()) section->_handleOptInSwitchChanged(control);
        },
        UXControlEvents::ValueChanged);
    cell->setAccessoryView(toggle);
    return cell;
}

void QVClinicalSettingsOptInSection::didSelectRowRepresentedByCellWithCompletion(uint64_t, const std::shared_ptr<UXTableViewCell>& cell,
                                                                                 SelectionCompletion completion) {
    // The switch row uses a plain cell, so the cast gives null for it and nothing is pushed.
    auto row = std::dynamic_pointer_cast<QVClinicalSettingsViewAnalyticsDataCell>(cell);
    auto delegate = this->delegate();
    if (row && row->viewControllerClass() && delegate) {
        auto page = std::dynamic_pointer_cast<QVClinicalSettingsViewAnalyticsDataViewController>(row->viewControllerClass()->create());
        if (page) {
            // Has to happen before the push: the page fetches its file list in viewDidLoad and
            // gives up there without a store.
            if (auto profile = delegate->profile()) page->setHealthRecordsStore(profile->healthRecordsStore());
            delegate->pushViewController(page);
        }
    }
    // Called on every path, including those where no page was pushed.
    if (completion) completion(true, false);
}

void QVClinicalSettingsOptInSection::_handleOptInSwitchChanged(UXControl& control) {
    auto* toggle = dynamic_cast<UXSwitch*>(&control);
    // On is saved as 1 and off as -1, not 0. A control that isn't a switch counts as off.
    _setOptInStatus(toggle && toggle->isOn() ? 1 : -1);
}

void QVClinicalSettingsOptInSection::_fetchOptInStatus() {
    auto delegate = this->delegate();
    auto profile = delegate ? delegate->profile() : nullptr;
    // Without a delegate or a profile there is no store to ask, and optIn_ keeps its current
    // value.
    if (!profile) return;
    std::weak_ptr<QVClinicalSettingsOptInSection> weak = kq::as<QVClinicalSettingsOptInSection>(shared_from_this());
    // Copied now, so the completion can log the class name even if the section is gone by then.
    const std::string name = className();
    profile->healthStore()->fetchDaemonPreferenceForKeyCompletion(
        kXJSettingsUserDefaultClinicalDataCollectionOptInKey, [weak, name](KQValue value, KQErrorRef error) {
            // A missing value is logged as an error here, yet it still goes on below and reads as
            // not opted in.
            if (value.isNil() || value.isNull()) KQLogError(XJLogQuillmere(), "%{public}@: Error fetching opt in status: %{public}@", name, error);
            // Only the integer 1 means opted in. A stored -1, any other number, a value of another
            // type and a missing value all turn the switch off.
            const bool optIn = value.isInteger() && value.integerValue() == 1;
            KQOperationQueue::mainQueue()->addOperationWithBlock([weak, optIn] {
                auto section = weak.lock();
                if (!section) return;
                section->optIn_ = optIn;
                // The switch takes its position when its cell is built, so the table has to be
                // reloaded for the fetched value to show.
                if (auto delegate = section->delegate()) delegate->reloadTable();
            });
        });
}

void QVClinicalSettingsOptInSection::_setOptInStatus(int64_t status) {
    auto delegate = this->delegate();
    auto profile = delegate ? delegate->profile() : nullptr;
    if (!profile) return;
    // The completion captures copies of the name and the status and not the section, so the
    // outcome is logged even after the page has closed.
    const std::string name = className();
    profile->healthStore()->setDaemonPreferenceValueForKeyCompletion(
        KQValue(status), kXJSettingsUserDefaultClinicalDataCollectionOptInKey, [name, status](bool success, KQErrorRef error) {
            // The user's choice goes into the log as a sensitive item, while the class name and
            // the error are marked public.
            auto sensitive = XJSensitiveLogItem::itemWithText(std::to_string(status));
            if (success) KQLogInfo(XJLogQuillmere(), "%{public}@: Successfully saved opt-in status %@", name, sensitive);
            else KQLogError(XJLogQuillmere(), "%{public}@: Error saving opt-in status %@: %{public}@", name, sensitive, error);
        });
}

// ---- about section

std::shared_ptr<UXTableViewCell> QVClinicalSettingsAboutSection::cellForRowTable(uint64_t row, UXTableView& table) {
    // The section has one row; any other index gets no cell.
    if (row != 0) return nullptr;
    auto cell = kq::as<QVClinicalSettingsViewAnalyticsDataCell>(
        table.dequeueReusableCellWithIdentifier(QVClinicalSettingsViewAnalyticsDataCell::defaultReuseIdentifier()));
    cell->textLabel()->setText(L("CLINICAL_ACCOUNTS_SETTINGS_OPT_IN_FOOTER_ABOUT_PRIVACY"));
    // Zero lifts the line limit, so a long translation wraps instead of being cut off.
    cell->textLabel()->setNumberOfLines(0);
    cell->setViewControllerClass(QVImprovementDataCollectionAboutPrivacyViewController::kqClass());
    return cell;
}

void QVClinicalSettingsAboutSection::didSelectRowRepresentedByCellWithCompletion(uint64_t, const std::shared_ptr<UXTableViewCell>& cell,
                                                                                 SelectionCompletion completion) {
    auto row = std::dynamic_pointer_cast<QVClinicalSettingsViewAnalyticsDataCell>(cell);
    // Rows of this section are built with this cell class, so another kind means the table and the
    // section disagree. That is reported as an internal inconsistency and no page is pushed.
    if (!row) {
        KQHandleInternalInconsistency(KQFormat("Invalid parameter not satisfying: %@",
                                               std::string("[cell isKindOfClass:[QVClinicalSettingsViewAnalyticsDataCell class]]")));
    } else if (auto delegate = this->delegate(); delegate && row->viewControllerClass()) {
        // Any view controller class will do here, since the page is pushed as created, with no
        // store handed to it.
        if (auto page = std::dynamic_pointer_cast<UXViewController>(row->viewControllerClass()->create())) delegate->pushViewController(page);
    }
    if (completion) completion(true, false);
}

// ---- cells and footer

std::shared_ptr<QVClinicalSettingsViewAnalyticsDataCell> QVClinicalSettingsViewAnalyticsDataCell::initWithReuseIdentifier(std::string reuseIdentifier) {
    auto cell = std::shared_ptr<QVClinicalSettingsViewAnalyticsDataCell>(new QVClinicalSettingsViewAnalyticsDataCell());
    cell->_initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, std::move(reuseIdentifier));
    cell->setAccessoryType(UXTableViewCellAccessoryType::DisclosureIndicator);
    return cell;
}

std::shared_ptr<QVClinicalSettingsOptInLayout> QVClinicalSettingsOptInLayout::init() {
    return std::shared_ptr<QVClinicalSettingsOptInLayout>(new QVClinicalSettingsOptInLayout());
}

// Formats the footer text with the link's title and then searches the result for that title to
// attach the link. With "Manage in %@." and "Settings" the text is "Manage in Settings." and the
// link covers the 8 characters from index 10. Searching afterwards lets a translation put the
// title anywhere in the sentence.
UXAttributedStringRef QVClinicalSettingsOptInLayout::_footerTextViewString() {
    const std::string linkTitle = L("CLINICAL_ACCOUNTS_SETTINGS_ANALYTICS_SETTINGS_LINK_TITLE");
    const std::string text = KQFormat(L("CLINICAL_ACCOUNTS_SETTINGS_OPT_IN_FOOTER"), linkTitle);
    auto font = UXFont::preferredFontForTextStyle(UXFontTextStyleFootnote);
    UXTextAttributes base;
    base.font = font;
    base.foregroundColor = UXColor::systemGrayColor();
    auto string = UXMutableAttributedString::initWithString(text, base);
    // With an empty title there is nothing to mark, and the text stays plain.
    if (!linkTitle.empty())
        if (auto range = string->rangeOfString(linkTitle)) {
            UXTextAttributes link;
            link.font = font;
            link.foregroundColor = XJHealthKeyColor();
            // The tap handler opens this same constant and ignores the URL it is given, so a
            // change to the address belongs in the constant.
            link.link = QVClinicalSettingsShareHealthDataSettingsURL;
            string->addAttributesRange(link, *range);
        }
    return string;
}

std::vector<std::shared_ptr<UXView>> QVClinicalSettingsOptInLayout::instantiate() {
    auto footer = UXTableViewHeaderFooterView::initWithReuseIdentifier("");
    auto textView = UXTextView::initWithFrame({});
    textView->setBackgroundColor(UXColor::clearColor());
    // Needed for the constraints below: otherwise the view's autoresizing mask would add
    // constraints of its own that conflict with them.
    textView->setTranslatesAutoresizingMaskIntoConstraints(false);
    // With scrolling off, the text view takes the height of its text, which the vertical
    // constraints pass on to the footer.
    textView->setScrollEnabled(false);
    // Interaction stays on so that links can be tapped, while editing and selection are turned off
    // below.
    textView->setUserInteractionEnabled(true);
    textView->setDelegate(textViewDelegate_);
    textView->setEditable(false);
    textView->setTextSelectionInteractionEnabled(false);
    textView->setDataDetectorTypes(static_cast<UXDataDetectorTypes>(2));
    textView->setAttributedText(_footerTextViewString());
    auto content = footer->contentView();
    content->addSubview(textView);
    std::vector<UXLayoutConstraintRef> constraints;
    // Pins the text to all four edges: 15 points in on the leading side, 30 on the trailing side,
    // none at the top and 17 at the bottom. Text 40 points high therefore makes the content 57
    // points high.
    for (const char* format : {"H:|-15-[textView]-30-|", "V:|-0-[textView]-17-|"})
        for (auto& constraint : UXLayoutConstraint::constraintsWithVisualFormat(format, {}, {{"textView", textView}})) constraints.push_back(constraint);
    // The constraints name the text view and its superview, so they are activated only after
    // addSubview.
    UXLayoutConstraint::activateConstraints(constraints);
    return {footer};
}

std::shared_ptr<QVClinicalSettingsViewAnalyticsDataViewControllerFileCell> QVClinicalSettingsViewAnalyticsDataViewControllerFileCell::initWithReuseIdentifier(
    std::string reuseIdentifier) {
    auto cell = std::shared_ptr<QVClinicalSettingsViewAnalyticsDataViewControllerFileCell>(new QVClinicalSettingsViewAnalyticsDataViewControllerFileCell());
    cell->_initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, std::move(reuseIdentifier));
    cell->setAccessoryType(UXTableViewCellAccessoryType::DisclosureIndicator);
    return cell;
}

void QVClinicalSettingsViewAnalyticsDataViewControllerFileCell::setFilePath(std::string path) {
    // The full path is kept for description, while the row shows just the file name.
    filePath_ = std::move(path);
    textLabel()->setText(lastPathComponent(filePath_));
}

std::string QVClinicalSettingsViewAnalyticsDataViewControllerFileCell::description() const {
    return KQFormat("<%@:%p %@>", className(), static_cast<const void*>(this), "file://" + filePath_);
}

// ---- analytics data page

std::shared_ptr<QVClinicalSettingsViewAnalyticsDataViewController> QVClinicalSettingsViewAnalyticsDataViewController::init() {
    auto page = std::shared_ptr<QVClinicalSettingsViewAnalyticsDataViewController>(new QVClinicalSettingsViewAnalyticsDataViewController());
    page->_initWithStyle(UXTableViewStyle::Plain);
    return page;
}

void QVClinicalSettingsViewAnalyticsDataViewController::viewDidLoad() {
    XJTableViewController::viewDidLoad();
    navigationItem()->setTitle(L("CLINICAL_ACCOUNTS_SETTINGS_VIEW_ANALYTICS_DATA_TITLE"));
    // Registered before the fetch below, since its result reloads the table and the rows are
    // dequeued by this identifier.
    tableView()->registerCellFactoryForCellReuseIdentifier(
        [](const std::string& id) -> std::shared_ptr<UXTableViewCell> { return QVClinicalSettingsViewAnalyticsDataViewControllerFileCell::initWithReuseIdentifier(id); },
        QVClinicalSettingsViewAnalyticsDataViewControllerFileCell::defaultReuseIdentifier());
    fetchClinicalOptInDataCollectionFilePaths();
}

void QVClinicalSettingsViewAnalyticsDataViewController::fetchClinicalOptInDataCollectionFilePaths() {
    // The store has to be set before the view loads. Without it the list stays empty.
    if (!healthRecordsStore_) return;
    std::weak_ptr<QVClinicalSettingsViewAnalyticsDataViewController> weak =
        kq::as<QVClinicalSettingsViewAnalyticsDataViewController>(shared_from_this());
    XJFetchClinicalOptInDataCollectionFilePaths(*healthRecordsStore_, [weak](std::vector<std::string> paths, KQErrorRef) {
        // filePaths_ is read by the table callbacks, so it is replaced on the main queue and the
        // reload follows in the same block.
        KQOperationQueue::mainQueue()->addOperationWithBlock([weak, paths = std::move(paths)] {
            auto page = weak.lock();
            if (!page) return;
            page->filePaths_ = paths;
            page->tableView()->reloadData();
        });
    });
}

// The count is the same whatever section is asked for.
int64_t QVClinicalSettingsViewAnalyticsDataViewController::tableViewNumberOfRowsInSection(UXTableView&, int64_t) { return int64_t(filePaths_.size()); }

std::shared_ptr<UXTableViewCell> QVClinicalSettingsViewAnalyticsDataViewController::tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    auto cell = kq::as<QVClinicalSettingsViewAnalyticsDataViewControllerFileCell>(
        table.dequeueReusableCellWithIdentifier(QVClinicalSettingsViewAnalyticsDataViewControllerFileCell::defaultReuseIdentifier()));
    // A negative row becomes a very large number in the cast, so this one comparison covers both
    // ends of the range.
    if (size_t(path.row) < filePaths_.size()) cell->setFilePath(filePaths_[size_t(path.row)]);
    return cell;
}

void QVClinicalSettingsViewAnalyticsDataViewController::tableViewDidSelectRowAtIndexPath(UXTableView&, UXIndexPath path) {
    // Guards against a tap on a row that the current list no longer has.
    if (size_t(path.row) >= filePaths_.size()) return;
    const std::string& path0 = filePaths_[size_t(path.row)];
    auto page = XJFullScreenTextViewController::init();
    page->navigationItem()->setTitle(lastPathComponent(path0));
    // Only a file directly inside the collection folder is read.
    const auto confined = XJConfinedClinicalDataCollectionFilePath(path0);
    // A path that is refused, a file that can't be read and one that isn't text all leave the
    // detail text unset. The page is still pushed, with the file name as its title.
    page->setDetailText(confined ? readUTF8(*confined) : std::nullopt);
    if (auto navigation = navigationController()) navigation->pushViewControllerAnimated(page, true);
}

std::string QVClinicalSettingsViewAnalyticsDataViewController::description() const {
    std::string list = "(";
    // The separator goes before every path but the first: two paths "a" and "b" give "(a, b)", and
    // an empty list gives "()".
    for (size_t i = 0; i < filePaths_.size(); ++i) list += (i ? ", " : "") + filePaths_[i];
    list += ")";
    return KQFormat("<%@:%p %@>", className(), static_cast<const void*>(this), list);
}

// ---- one app's authorization settings

std::shared_ptr<QVClinicalAuthorizationSettingsViewController> QVClinicalAuthorizationSettingsViewController::initWithContextStyle(
    std::shared_ptr<XJClinicalAuthorizationSequenceContext>, UXTableViewStyle) {
    // This way of creating the page always raises. initWithProfileSource is the one to use,
    // because it builds the context itself from a profile and a source.
    KQ_RAISE(KQInvalidArgumentException, "The -%@ method is not available on %@", std::string("initWithContext:style:"),
             std::string("QVClinicalAuthorizationSettingsViewController"));
}

std::shared_ptr<QVClinicalAuthorizationSettingsViewController> QVClinicalAuthorizationSettingsViewController::initWithProfileSource(
    const std::shared_ptr<QVProfile>& profile, XJSourceRef source) {
    auto page = std::shared_ptr<QVClinicalAuthorizationSettingsViewController>(new QVClinicalAuthorizationSettingsViewController());
    // The context is complete before the base initialiser receives it, and the profile is stored
    // on the page afterwards.
    page->_initWithContextStyle(contextUsingProfileSource(profile, source), UXTableViewStyle::Plain);
    page->profile_ = profile;
    return page;
}

// Builds the context for one source. Failing to find the app's bundle doesn't stop it: the failure
// is logged, and the context is still made with an empty usage description. The profile is used
// without a check, so it must not be null.
std::shared_ptr<XJClinicalAuthorizationSequenceContext> QVClinicalAuthorizationSettingsViewController::contextUsingProfileSource(
    const std::shared_ptr<QVProfile>& profile, const XJSourceRef& source) {
    KQErrorRef error;
    // A null source skips the lookup and takes the same path as a failed one, with no error to
    // log.
    std::optional<XJSourceAppBundle> bundle = source ? xjui_fetchAppBundleWithError(*source, &error) : std::nullopt;
    if (!bundle)
        KQLogError(XJLogQuillmere(),
                   "Failed to fetch app bundle for source %@. Using fallback values for authorization settings controller. Fetch error: %{public}@",
                   source ? source->name() : std::string(), error);
    auto controller = XJClinicalSourceAuthorizationController::initWithHealthStoreHealthRecordsStoreSourceTypesRequestedForReading(
        profile->healthStore(), profile->healthRecordsStore(), source, {});
    auto context = XJClinicalAuthorizationSequenceContext::initWithAuthorizationController(controller);
    context->setAuthorizationController(controller);
    // Ends up empty in two cases: there is no bundle, or the bundle has no entry for this key.
    context->setReadUsageDescription(bundle ? bundle->stringForInfoDictionaryKey(XJHealthClinicalHealthRecordsShareUsageDescriptionKey).value_or("")
                                            : std::string());
    context->setSource(source);
    return context;
}

std::shared_ptr<QVUserActivityResponder> QVClinicalAuthorizationSettingsViewController::applyTransitionActivity(const KQDictionary&) {
    // The page itself is the responder, and the activity's contents aren't read.
    return kq::as<QVClinicalAuthorizationSettingsViewController>(shared_from_this());
}
