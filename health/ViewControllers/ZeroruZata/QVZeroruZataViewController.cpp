/*
 * Builds the root list of health data: a grid row of top-level categories, a sorted list of the
 * remaining ones and a video row, which give way to one flat section of matching display types
 * during a search. Rows index straight into the sorted list or the results, so code that changes
 * either of them reloads the table afterwards. Taps and restored activities share the same push
 * methods, which return what they opened so that the step can be recorded with the user-activity
 * manager. The health-records badge arrives asynchronously, is stored on the page and is then
 * painted onto its row on the main queue.
 */
#include "health/ViewControllers/ZeroruZata/QVZeroruZataViewController.h"

#include <algorithm>

#include "health/Models/Categories/XJDisplayType+QVDataProviders.h"
#include "health/Models/QVVideoURLManager.h"
#include "health/Notifications/QVNotificationManager.h"
#include "health/QVAppStandIns.h"
#include "health/QVProfile.h"
#include "health/Utilities/QVUtilities.h"
#include "health/ViewControllers/Clinical/DataProviders/QVClinicalSourcesDataProvider.h"
#include "health/ViewControllers/Clinical/QVDocumentOverviewViewController.h"
#include "health/InteractiveCharts/QVSelectedTimeScopeController.h"
#include "health/ViewControllers/ZeroruZata/QVZeroruZataCategoryVideoPlayerViewController.h"
#include "health/Views/TableView Cells/QVBadgedTableViewCell.h"
#include "health/Views/TableView Cells/QVZeroruZataVideoTableViewCell.h"
#include "platform/core/KQAssert.h"
#include "platform/core/KQException.h"
#include "platform/diagnostics/OWDServerConnection.h"
#include "platform/dispatch/KQOperationQueue.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/intl/KQLocale.h"
#include "platform/intl/KQLocalizedSearch.h"
#include "platform/kits/healthinterface/XJDisplayTypeController.h"
#include "platform/kits/healthinterface/XJHealthInterfaceColors.h"
#include "platform/kits/healthinterface/XJHealthInterfaceStrings.h"
#include "platform/kits/healthinterface/XJProfileBarButtonItem.h"
#include "platform/kits/healthinterface/XJScrollPerformanceTestable.h"
#include "platform/stores/health/XJLogs.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXAttributedString.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXGraphics.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXTabBarController.h"
#include "platform/ui/UXScrollViewKeyboardDismiss.h"
#include "platform/ui/UXTableAppearance.h"

KQ_REGISTER_CLASS(QVZeroruZataViewController)

namespace {

// The app delegate makes the tab root by its class name.
const bool kRegistered = [] {
    // The constant exists so that this call runs while static objects are initialised, before the
    // page is asked for by name. The registry must therefore be usable at that early point.
    QVRegisterNamedFactory("QVZeroruZataViewController",
                           [](const std::shared_ptr<QVProfile>& profile) { return QVZeroruZataViewController::initWithProfile(profile); });
    return true;
}();

// These are the table's section indices outside a search. During a search section 0 means the
// results instead, so the table callbacks test _isSearching() before they compare with these
// values.
enum Section : int64_t { kGridSection = 0, kCategoriesSection = 1, kVideoSection = 2 };
// Small enough to leave no visible gap, but still a definite height. An empty optional would leave
// the choice to the table.
constexpr double kSmallestHeight = 1.1920928955078125e-7;
constexpr double kHyphenationFactor = 0.55;
constexpr double kSeparatorLeadingInset = 70;
constexpr double kCategoriesFooterHeight = 60;

std::string lowered(const std::string& text) { return KQLocalizedLowercaseString(text); }

bool hasWord(const std::string& text) {
    // Any byte of a multi-byte UTF-8 character has its high bit set and counts as part of a word,
    // so "é" passes without decoding while "--" and empty text do not. The cast is needed because
    // isalnum is undefined for negative char values.
    return std::any_of(text.begin(), text.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || (c & 0x80); });
}

// Every term occurs in the lower-cased text, diacritics ignored, in the current locale.
bool containsEveryTerm(const std::string& text, const std::vector<std::string>& terms) {
    // Text without a word never matches, not even an empty term list, for which all_of alone would
    // answer true.
    if (!hasWord(text)) return false;
    // Each term is looked up on its own, so order does not matter: "rate heart" finds "heart
    // rate", and "heart sleep" does not.
    return std::all_of(terms.begin(), terms.end(), [&](const std::string& term) { return KQLocalizedStandardRangeOfString(text, term).has_value(); });
}

}  // namespace

// ---- making

std::shared_ptr<QVZeroruZataViewController> QVZeroruZataViewController::initWithStyle(UXTableViewStyle) {
    // The page cannot work without a profile, so the inherited ways of making one raise. The macro
    // leaves the function, hence no return statement.
    KQ_RAISE(KQInvalidArgumentException, "The -%@ method is not available on %@", "initWithStyle:", "QVZeroruZataViewController");
}

std::shared_ptr<QVZeroruZataViewController> QVZeroruZataViewController::initWithLayoutNameBundle(std::optional<std::string>,
                                                                                                 std::shared_ptr<KQObject>) {
    KQ_RAISE(KQInvalidArgumentException, "The -%@ method is not available on %@", "initWithLayoutName:bundle:",
             "QVZeroruZataViewController");
}

// The order matters: the profile is stored before the two category lists are built, because both
// read it, and the observers come last, when the page is complete. A null profile fails the
// assertion.
std::shared_ptr<QVZeroruZataViewController> QVZeroruZataViewController::initWithProfile(std::shared_ptr<QVProfile> profile) {
    KQ_ASSERT(profile != nullptr);
    // A shared pointer owns the page from the start, since the weak pointer for the observers and
    // later calls of self() depend on shared ownership.
    auto page = std::shared_ptr<QVZeroruZataViewController>(new QVZeroruZataViewController());
    page->_initWithStyle(UXTableViewStyle::Grouped);
    page->profile_ = std::move(profile);
    const std::string title = QVLocalizedString("HEALTH_DATA");
    page->navigationItem()->setTitle(title);
    auto image = UXImage::imageNamedInBundleScale("zeroruzata", nullptr, 0);
    page->setTabBarItem(UXTabBarItem::initWithTitleImage(title, image));
    page->healthKeyColor_ = XJHealthKeyColor();
    page->_createPrearrangedTopLevelDataCategories();
    page->_createSortedSecondaryDataCategories();
    using Self = QVZeroruZataViewController;
    std::weak_ptr<Self> weak = page;
    auto& center = KQNotificationCenter::defaultCenter();
    auto observe = [&](const char* name, std::function<void(Self&)> action) {
        // The page is observed through a weak pointer; a strong one would let the centre keep the
        // page alive, and the destructor that removes the tokens would not run. Delivery on the
        // main queue lets the actions touch the table directly.
        page->observers_.push_back(center.addObserver<Self>(weak, name, nullptr, KQQueue::main(),
                                                            [action](Self& p, const KQNotification&) { action(p); }));
    };
    observe(XJDisplayTypeControllerDisplayTypeStringValuesChangedNotification, [](Self& p) { p._reloadTable(); });
    // Only the secondary list is sorted by title, so only it has to be rebuilt for a new locale.
    // The top-level grid keeps the order of its identifiers.
    observe(KQCurrentLocaleDidChangeNotification, [](Self& p) {
        p._createSortedSecondaryDataCategories();
        p._reloadTable();
    });
    observe(UXContentSizeCategoryDidChangeNotification, [](Self& p) {
        // The cached font has the former text size. It must be dropped before the reload, or the
        // new cells would be given it again.
        p.bodyFont_ = nullptr;
        p._reloadTable();
    });
    return page;
}

QVZeroruZataViewController::~QVZeroruZataViewController() {
    auto& center = KQNotificationCenter::defaultCenter();
    for (const auto& token : observers_) center.removeObserver(token);
    // Held apart from the other tokens because it is registered when the page first appears; a
    // page that never appeared has none to remove.
    if (badgesObserver_) center.removeObserver(badgesObserver_);
}

std::shared_ptr<QVZeroruZataViewController> QVZeroruZataViewController::self() {
    return std::static_pointer_cast<QVZeroruZataViewController>(shared_from_this());
}

// Builds the steps that lead back to a page: an empty change for this list, then a transition
// naming the category, then the category page's own steps if a locator is left. With two locators
// and start 0, the first becomes the category and the second is passed on with start 1. An empty
// locator array fails the assertion.
KQArray QVZeroruZataViewController::activitiesForLevelLocatorsStartAt(const KQArray& levelLocators, size_t start) {
    KQ_ASSERT(start < levelLocators.count());
    KQArray chain{KQDictionary(), KQDictionary{{QVHealthPushCategoryActivityKey, levelLocators[start]}}};
    if (start + 1 < levelLocators.count())
        chain.append(QVZeroruZataCategoryViewController::activitiesForLevelLocatorsStartAt(levelLocators, start + 1));
    return chain;
}

void QVZeroruZataViewController::_createPrearrangedTopLevelDataCategories() {
    topLevel_.clear();
    const auto& categories = profile_->displayCategoryController();
    // The order of the identifiers becomes the order of the tiles. An identifier without a
    // category is skipped, so the list may be shorter than the identifiers.
    for (int64_t identifier : categories->topLevelCategoryIdentifiers())
        if (auto category = categories->categoryWithID(identifier)) topLevel_.push_back(category);
}

void QVZeroruZataViewController::_createSortedSecondaryDataCategories() {
    const auto& categories = profile_->displayCategoryController();
    // Compares with the controller's identifiers and not with topLevel_, so the result does not
    // depend on which of the two lists is built first.
    const auto& topLevel = categories->topLevelCategoryIdentifiers();
    secondary_.clear();
    for (const auto& category : categories->allDisplayCategories()) {
        const int64_t id = category->categoryID();
        if (id == kUnlistedCategoryID || std::find(topLevel.begin(), topLevel.end(), id) != topLevel.end()) continue;
        secondary_.push_back(category);
    }
    // Sorts by the title the row shows. The stable sort keeps categories with equal titles in the
    // controller's order, so a rebuild does not swap them.
    std::stable_sort(secondary_.begin(), secondary_.end(), [this](const XJDisplayCategoryRef& a, const XJDisplayCategoryRef& b) {
        return KQLocalizedCaseInsensitiveCompare(_categoryTitleForDisplayCategory(*a), _categoryTitleForDisplayCategory(*b)) < 0;
    });
}

// Both the sorting and the row text go through here, so a row stands where its visible title
// belongs, even for health records, whose title does not come from displayName().
std::string QVZeroruZataViewController::_categoryTitleForDisplayCategory(const XJDisplayCategory& category) const {
    return category.categoryID() == kHealthRecordsCategoryID ? XJHealthInterfaceClinicalLocalizedString("HEALTH_RECORDS") : category.displayName();
}

XJBadgeRef QVZeroruZataViewController::_badgeForDisplayCategory(const XJDisplayCategory& category) const {
    return category.categoryID() == kHealthRecordsCategoryID ? healthRecordsBadge_ : nullptr;
}

// The health-records icon is looked up in the interface bundle and the others with a null bundle.
// An empty icon name gives no image, without a lookup.
UXImageRef QVZeroruZataViewController::listIconForDisplayCategory(const XJDisplayCategory& category) const {
    if (category.categoryID() == kHealthRecordsCategoryID)
        return UXImage::imageNamedInBundleScale("health_records_category", XJHealthInterfaceBundle(), 0);
    return category.listIcon().empty() ? nullptr : UXImage::imageNamedInBundleScale(category.listIcon(), nullptr, 0);
}

// Fetched on first use and then kept until the text-size observer clears it. The result refers to
// the member itself, so a caller that wants to keep the font has to copy the pointer.
const UXFontRef& QVZeroruZataViewController::bodyFont() {
    if (!bodyFont_) bodyFont_ = UXFont::preferredFontForTextStyle(UXFontTextStyleBody);
    return bodyFont_;
}

// ---- lifecycle

void QVZeroruZataViewController::viewDidLoad() {
    XJTableViewController::viewDidLoad();
    _pruneAuthenticationData();
    const auto& table = tableView();
    // Section header and footer heights come from the delegate answers.
    table->setBackgroundColor(UXColor::whiteColor());
    // Rows for which the height callback gives no answer size themselves from their content; of
    // all the rows only the grid has a computed height.
    table->metrics().automaticRowHeight = true;
    setKeyboardDismissMode(*table, UXScrollViewKeyboardDismissMode::OnDrag);
    UXTableViewSetSeparatorInset(*table, {0, kSeparatorLeadingInset, 0, 0});
    table->registerCellFactoryForCellReuseIdentifier(
        [](const std::string& identifier) { return QVBadgedTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, identifier); },
        QVBadgedTableViewCell::defaultReuseIdentifier());
    table->registerCellFactoryForCellReuseIdentifier(
        [](const std::string& identifier) { return UXTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, identifier); },
        QVZeroruZataSearchCellIdentifier);
    // Starts from the inset already present, so the 44 points are added to it and do not replace
    // it. This belongs in code that runs once per view load, since each pass would add another 44.
    auto inset = table->contentInset();
    inset.bottom += 44;
    table->setContentInset(inset);
    setupSearchResultsController();
}

void QVZeroruZataViewController::setupSearchResultsController() {
    // With no separate results controller the matches appear in this page's own table. That is why
    // the table callbacks have two modes and why the background must not be dimmed.
    searchController_ = UXSearchController::initWithSearchResultsController(nullptr);
    searchController_->setObscuresBackgroundDuringPresentation(false);
    auto page = self();
    // The page holds the search controller, so the way back is weak; a strong pointer would make a
    // cycle and neither would be freed.
    searchController_->setDelegate(std::weak_ptr<UXSearchControllerDelegate>(page));
    searchController_->setSearchResultsUpdater(std::weak_ptr<UXSearchResultsUpdating>(page));
    UXNavigationItemSetSearchController(*navigationItem(), searchController_);
    // Keeps the search presentation inside this page, so that it goes out of view with the page
    // when a result is pushed on top.
    UXViewControllerSetDefinesPresentationContext(*this, true);
}

void QVZeroruZataViewController::viewWillAppear(bool animated) {
    XJTableViewController::viewWillAppear(animated);
    if (auto navigation = navigationController()) {
        navigation->setNavigationBarHiddenAnimated(false, animated);
        // The profile button is built from this particular navigation class; under any other
        // navigation controller the right-hand item is left alone.
        if (auto navigationXJ = std::dynamic_pointer_cast<XJNavigationController>(navigation))
            navigationItem()->setRightBarButtonItemAnimated(XJCommonProfileBarButtonItem(*navigationXJ), false);
    }
    // The badge is asked for at each appearance, whereas the observer is added at the first one
    // and stays until the page is destroyed.
    _updateHealthRecordsBadge();
    _registerForBadgesDidUpdateNotification();
}

void QVZeroruZataViewController::viewDidAppear(bool animated) {
    // Once the list is back in view no category is open, so the remembered one is dropped and the
    // page reports itself as the current responder.
    displayedCategory_ = nullptr;
    profile_->userActivityManager()->changeActivityForResponderActivityDictionaryTitleKeywords(self(), std::nullopt, navigationItem()->title(),
                                                                                               std::nullopt);
    XJTableViewController::viewDidAppear(animated);
}

void QVZeroruZataViewController::_reloadTable() {
    // The observers start when the page is made, possibly before its view exists. Skipping the
    // reload loses nothing, because the first load reads the lists as they are by then.
    if (isViewLoaded()) tableView()->reloadData();
}

// ---- badge

void QVZeroruZataViewController::_registerForBadgesDidUpdateNotification() {
    // viewWillAppear runs many times; without this test each appearance would add another
    // registration and overwrite the token needed to remove the earlier one.
    if (badgesObserver_) return;
    std::weak_ptr<QVZeroruZataViewController> weak = self();
    badgesObserver_ = KQNotificationCenter::defaultCenter().addObserver<QVZeroruZataViewController>(
        weak, QVNotificationManagerBadgesDidUpdateNotificationName, nullptr, KQQueue::main(),
        [](QVZeroruZataViewController& page, const KQNotification&) { page._updateHealthRecordsBadge(); });
}

void QVZeroruZataViewController::_updateHealthRecordsBadge() {
    std::weak_ptr<QVZeroruZataViewController> weak = self();
    // The completion holds the page weakly, so a slow answer does not keep a closed page alive. If
    // no badge comes back, the failure is logged and the badge from the previous answer stays in
    // place.
    profile_->healthStore()->badgeForDomainCompletion(QVHealthRecordsNotificationDomain, [weak](XJBadgeRef badge, KQErrorRef error) {
        if (!badge) {
            KQLogError(XJLogQuillmere(), "Error retrieving health records badge: %{public}@", error ? error->description() : std::string("none"));
            return;
        }
        // Moves to the main queue because the setter touches a table cell. The weak pointer is
        // locked only there, so a page that went away in the meantime is skipped.
        KQOperationQueue::mainQueue()->addOperationWithBlock([weak, badge] {
            if (auto page = weak.lock()) page->setHealthRecordsBadge(badge);
        });
    });
}

void QVZeroruZataViewController::setHealthRecordsBadge(XJBadgeRef badge) {
    KQLogDefault(XJLogQuillmere(), "Health records badge: %lld", static_cast<long long>(badge ? badge->count() : 0));
    // Stored before any of the early returns: if no cell can be painted now, the next one made for
    // the row picks the badge up through _badgeForDisplayCategory.
    healthRecordsBadge_ = std::move(badge);
    auto path = _indexPathForCategory(kHealthRecordsCategoryID);
    // During a search the same path would point at a result row, so the badge must not be painted
    // then.
    if (!path || !isViewLoaded() || _isSearching()) return;
    // There may be no cell for a row that is scrolled out of view, and the grid's cell is of
    // another class; in both cases the cast gives null and nothing is painted.
    if (auto cell = kq::as<QVBadgedTableViewCell>(tableView()->cellForRowAtIndexPath(*path))) cell->setBadge(healthRecordsBadge_);
}

// All top-level categories share the single grid row, so the third of them gives row 0 of section
// 0, while the third secondary category gives row 2 of section 1. An unlisted category gives no
// path.
std::optional<UXIndexPath> QVZeroruZataViewController::_indexPathForCategory(int64_t categoryID) const {
    for (const auto& category : topLevel_)
        if (category->categoryID() == categoryID) return UXIndexPath::indexPathForRowInSection(0, kGridSection);
    for (size_t i = 0; i < secondary_.size(); ++i)
        if (secondary_[i]->categoryID() == categoryID) return UXIndexPath::indexPathForRowInSection(int64_t(i), kCategoriesSection);
    return std::nullopt;
}

// ---- table

int64_t QVZeroruZataViewController::numberOfSectionsInTableView(UXTableView&) { return _isSearching() ? 1 : 3; }

int64_t QVZeroruZataViewController::tableViewNumberOfRowsInSection(UXTableView&, int64_t section) {
    if (_isSearching()) return int64_t(searchResults_.size());
    switch (section) {
        // The grid is one row however many tiles it has, and no row at all without top-level
        // categories.
        case kGridSection: return topLevel_.empty() ? 0 : 1;
        case kCategoriesSection: return int64_t(secondary_.size());
        case kVideoSection: return 1;
        default: return 0;
    }
}

std::shared_ptr<UXTableViewCell> QVZeroruZataViewController::tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    if (_isSearching()) {
        auto cell = table.dequeueReusableCellWithIdentifier(QVZeroruZataSearchCellIdentifier);
        // Covers a table that has no cell factory for this identifier and so hands back nothing.
        if (!cell) cell = UXTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, QVZeroruZataSearchCellIdentifier);
        const auto& type = searchResults_[size_t(path.row)];
        cell->setImage(type->listIcon().empty() ? nullptr : UXImage::imageNamedInBundleScale(type->listIcon(), nullptr, 0));
        cell->setAccessoryType(UXTableViewCellAccessoryType::DisclosureIndicator);
        cell->textLabel()->setNumberOfLines(0);
        UXLabelSetHyphenationFactor(*cell->textLabel(), kHyphenationFactor);
        cell->textLabel()->setAttributedText(_searchResultText(*type));
        return cell;
    }
    if (path.section == kGridSection) {
        auto cell = kq::as<QVZeroruZataTopLevelCategoryTableViewCell>(table.dequeueReusableCellWithIdentifier(
            QVZeroruZataTopLevelCategoryTableViewCell::reuseIdentifier()));
        if (!cell) {
            // A reused cell keeps the categories it was made with. That holds because topLevel_ is
            // filled once, when the page is created; code that changes it later would also have to
            // replace this cell.
            cell = QVZeroruZataTopLevelCategoryTableViewCell::initWithTopLevelDataCategories(topLevel_);
            cell->setDelegate(std::weak_ptr<QVZeroruZataTopLevelCategoryTableViewCellDelegate>(self()));
        }
        topLevelCell_ = cell;
        return cell;
    }
    if (path.section == kCategoriesSection) {
        auto cell = kq::as<QVBadgedTableViewCell>(table.dequeueReusableCellWithIdentifier(QVBadgedTableViewCell::defaultReuseIdentifier()));
        if (!cell) cell = QVBadgedTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, QVBadgedTableViewCell::defaultReuseIdentifier());
        const auto& category = *secondary_[size_t(path.row)];
        cell->setAccessoryType(UXTableViewCellAccessoryType::DisclosureIndicator);
        // Set on every pass, null included, since a reused cell may still carry the badge of
        // another row. The same goes for the image and the text below.
        cell->setBadge(_badgeForDisplayCategory(category));
        cell->setImage(listIconForDisplayCategory(category));
        cell->titleLabel()->setText(_categoryTitleForDisplayCategory(category));
        cell->titleLabel()->setFont(bodyFont());
        cell->titleLabel()->setTextColor(UXColor::blackColor());
        cell->titleLabel()->setNumberOfLines(0);
        UXLabelSetHyphenationFactor(*cell->titleLabel(), kHyphenationFactor);
        return cell;
    }
    return _videoTableViewCell();
}

std::shared_ptr<QVZeroruZataVideoTableViewCell> QVZeroruZataViewController::_videoTableViewCell() {
    // One cell is made and kept, because playButtonTapped changes its state from outside the table
    // and has to reach the very object on screen.
    if (!videoCell_) videoCell_ = QVZeroruZataVideoTableViewCell::initWithText(QVLocalizedString("WATCH_VIDEO"));
    return videoCell_;
}

UXAttributedStringRef QVZeroruZataViewController::_searchResultText(const XJDisplayType& type) {
    // The shown name itself: the search ignores case, and lower-casing may change its length ("İ").
    const std::string& name = type.displayName();
    UXTextAttributes plain = UXTextAttributes::withFont(bodyFont());
    plain.foregroundColor = UXColor::blackColor();
    auto text = UXMutableAttributedString::initWithString(type.displayName(), plain);
    UXTextAttributes matched = plain;
    matched.foregroundColor = healthKeyColor_;
    // Colours the first place where each term occurs. For "Heart Rate" and the terms "heart" and
    // "rate" these are the ranges (0, 5) and (6, 4). A type found through a keyword may contain no
    // term in its name and then stays plain.
    for (const auto& term : searchTerms_)
        if (auto range = KQLocalizedStandardRangeOfString(name, term)) text->setAttributesRange(matched, UXRange{range->location, range->length});
    return text;
}

std::optional<double> QVZeroruZataViewController::tableViewHeightForRowAtIndexPath(UXTableView&, UXIndexPath path) {
    // Only the grid needs a computed height, which follows from its number of tiles. The empty
    // answer leaves the other rows to automatic sizing.
    if (!_isSearching() && path.section == kGridSection)
        return QVZeroruZataTopLevelCategoryTableViewCell::contentHeightWithCount(int64_t(topLevel_.size()));
    return std::nullopt;
}

std::optional<double> QVZeroruZataViewController::tableViewHeightForHeaderInSectionOfTable(UXTableView&, int64_t) { return kSmallestHeight; }

std::optional<double> QVZeroruZataViewController::tableViewHeightForFooterInSectionOfTable(UXTableView&, int64_t section) {
    // The conditional applies to the whole test before it: 60 only outside a search and only below
    // the categories, which sets the video row apart from the list.
    return !_isSearching() && section == kCategoriesSection ? kCategoriesFooterHeight : kSmallestHeight;
}

// The grid row is never highlighted: its taps belong to its tiles.
std::optional<UXIndexPath> QVZeroruZataViewController::tableViewWillSelectRowAtIndexPath(UXTableView&, UXIndexPath path) {
    if (!_isSearching() && path.section == kGridSection) return std::nullopt;
    return path;
}

void QVZeroruZataViewController::tableViewWillDisplayCellForRowAtIndexPath(UXTableView&, UXTableViewCell& cell, UXIndexPath path) {
    if (_isSearching()) {
        // Result rows get default separator settings, so nothing meant for a category or video row
        // applies to them.
        UXTableViewCellSetSeparators(cell, {});
        return;
    }
    if (path.section == kGridSection) {
        // The last number is the right inset. At 100000 it is wider than any row, so no part of a
        // separator line remains visible.
        cell.setSeparatorInset({0, 0, 0, 100000});
        UXTableViewCellSetSeparators(cell, {.hidden = true});
    } else if (path.section == kCategoriesSection) {
        // Adding one to the row avoids subtracting one from an unsigned size, which would wrap
        // around for an empty list. With five rows, row 0 gets top false and bottom true, and row
        // 4 gets top true and bottom false; a single row is both first and last and gets false
        // twice.
        const bool first = path.row == 0, last = size_t(path.row) + 1 == secondary_.size();
        if (first || last) UXTableViewCellSetSeparators(cell, {.sectionLocation = 3, .fullWidthTopSeparator = !first, .fullWidthBottomSeparator = !last});
    } else if (path.section == kVideoSection) {
        UXTableViewCellSetSeparators(cell, {.sectionLocation = 4, .fullWidthTopSeparator = true, .fullWidthBottomSeparator = true});
    }
}

void QVZeroruZataViewController::tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    table.deselectRowAtIndexPathAnimated(path, true);
    if (_isSearching()) {
        // The results are replaced with every change of the search text, so the row is checked
        // against the present list before it is used.
        if (path.row < 0 || size_t(path.row) >= searchResults_.size()) return;
        // A copy and not a reference, so that the type stays valid even if the result list is
        // cleared while its page opens.
        const auto type = searchResults_[size_t(path.row)];
        auto responder = _pushDisplayTypeDetailViewControllerForDisplayTypeAnimated(type, true);
        // If no page was pushed, the answer is the empty responder, which is no view controller.
        // The cast then gives null and no activity is recorded.
        if (auto page = std::dynamic_pointer_cast<UXViewController>(responder))
            _addActivityForNewResponder(KQDictionary{{QVHealthPushDataTypeViaSearchActivityKey, type->displayTypeIdentifier()}}, page);
        return;
    }
    if (path.section == kCategoriesSection && path.row >= 0 && size_t(path.row) < secondary_.size()) {
        const auto category = secondary_[size_t(path.row)];
        // Posted before the push, so the tap is counted whichever page is then chosen for health
        // records.
        if (category->categoryID() == kHealthRecordsCategoryID) _postOWDMetricForTappingIntoHealthRecords();
        _pushDisplayCategoryViewControllerForDisplayCategoryAnimated(category, true);
    } else if (path.section == kVideoSection && QVVideoURLManager::isVideoPlaybackEnabled()) {
        playButtonTapped();
    }
}

void QVZeroruZataViewController::_postOWDMetricForTappingIntoHealthRecords() {
    // One field: the interaction's event type (2).
    OWDPostMetric(QVHealthRecordsCategoryInteractionMetric, KQData(std::vector<uint8_t>{0x08, 0x02}));
}

// ---- search

bool QVZeroruZataViewController::_shouldShowHealthRecords() {
    // Both the search filter and the choice of the category's page ask here, so the two agree.
    // Region US is enough on its own; elsewhere an account must be registered, and without a
    // provider the answer is no.
    auto locale = KQLocale::currentLocale();
    if (locale && locale->countryCode() == "US") return true;
    auto provider = profile_->clinicalSourcesDataProvider();
    return provider && provider->anyRegisteredAccounts();
}

bool QVZeroruZataViewController::_filterDisplayTypeForSearching(const XJDisplayType& type) {
    // True means that the type is left out of the results, not that it is kept. Only the
    // health-records type can be left out this way.
    return type.displayTypeIdentifier() == kHealthRecordsDisplayTypeID && !_shouldShowHealthRecords();
}

void QVZeroruZataViewController::updateSearchResultsForSearchController(UXSearchController& controller) {
    searchString_ = KQTrimWhiteSpace(lowered(controller.searchBar()->text()));
    searchResults_.clear();
    // The terms are kept as a member because the cells use them again to colour the matched parts
    // of a name.
    searchTerms_ = KQSplitAtWhiteSpace(*searchString_);
    // Without this return an empty term list would match every searchable type whose name contains
    // a word. The results were cleared above, so the reload shows none.
    if (searchString_->empty()) {
        _reloadTable();
        return;
    }
    // Types found only through a keyword are collected apart, so that matches in the name come
    // first. Within each group the controller's order is kept.
    std::vector<XJDisplayTypeRef> keywordResults;
    for (const auto& type : profile_->displayTypeController()->allDisplayTypes()) {
        if (!type || !type->isSearchable() || _filterDisplayTypeForSearching(*type)) continue;
        if (containsEveryTerm(lowered(type->displayName()), searchTerms_)) {
            searchResults_.push_back(type);
            // A type matched by name skips the keyword test, or it could be listed twice.
            continue;
        }
        // All terms have to occur in one and the same keyword: with the keywords "blood test" and
        // "sugar", a search for "blood sugar" does not match.
        for (const auto& keyword : type->keywords())
            if (containsEveryTerm(lowered(keyword), searchTerms_)) {
                keywordResults.push_back(type);
                // One matching keyword is enough; going on could add the same type again.
                break;
            }
    }
    searchResults_.insert(searchResults_.end(), keywordResults.begin(), keywordResults.end());
    _reloadTable();
}

void QVZeroruZataViewController::willDismissSearchController(UXSearchController&) {
    // The string is unset and not just emptied, and the terms and results go with it before the
    // reload, so that no row is built from the search that has ended.
    searchString_.reset();
    searchTerms_.clear();
    searchResults_.clear();
    _reloadTable();
}

void QVZeroruZataViewController::didChangeToAnotherTab() {
    // Ending the search on leaving the tab brings back the category list, since the dismissal
    // callback clears the search state.
    if (searchController_ && searchController_->isActive()) searchController_->setActive(false);
}

// ---- navigation

void QVZeroruZataViewController::topLevelCategoryCellShowZeroruZataCategory(QVZeroruZataTopLevelCategoryTableViewCell&,
                                                                            const XJDisplayCategoryRef& category) {
    _pushDisplayCategoryViewControllerForDisplayCategoryAnimated(category, true);
}

std::shared_ptr<UXViewController> QVZeroruZataViewController::_viewControllerForCategoryDisplayTypesTitle(
    const XJDisplayCategoryRef& category, const std::vector<XJDisplayTypeRef>& types, const std::string& title) {
    if (category->categoryID() == kHeartCategoryID) {
        // The time scope belongs to a controller shared through the profile. It is set before the
        // heart page is made, so the page finds it in place from the start.
        profile_->selectedTimeScopeController()->setSelectedTimeScope(XJTimeScope(3));
        return kq::as<UXViewController>(QVMakeNamed("QVHeartRoomViewController", profile_));
    }
    if (category->categoryID() == kHealthRecordsCategoryID) {
        if (_shouldShowHealthRecords()) return kq::as<UXViewController>(QVMakeNamed("QVMedicalRecordCategoryViewController", profile_));
        // Where health records are not to be shown, the category opens an overview with just the
        // clinical documents type, not the types passed in. If that type does not exist the result
        // is null, and the caller pushes nothing.
        auto documents = profile_->displayTypeController()->displayTypeWithIdentifier(kClinicalDocumentsDisplayTypeID);
        if (!documents) return nullptr;
        return QVDocumentOverviewViewController::initWithDisplayTypesProfileTitleCategory({documents}, profile_, title, category);
    }
    return QVZeroruZataCategoryViewController::initWithDisplayTypesProfileTitleCategory(types, profile_, title, category);
}

std::shared_ptr<UXViewController> QVZeroruZataViewController::_pushDisplayCategoryViewControllerForDisplayCategoryAnimated(
    const XJDisplayCategoryRef& category, bool animated, bool recordActivity) {
    if (!category) return nullptr;
    const auto types = profile_->displayTypeController()->displayTypesForCategoryIdentifier(category->categoryID());
    displayedCategory_ = category;
    auto page = _viewControllerForCategoryDisplayTypesTitle(category, types, category->displayName());
    auto navigation = navigationController();
    // Without a page or a navigation controller nothing is pushed or recorded, and the null result
    // tells the caller so.
    if (!page || !navigation) return nullptr;
    navigation->pushViewControllerAnimated(page, animated);
    // Recorded after the push, when the new page can take over as responder. The key and the
    // category's number are the ones applyTransitionActivity reads, so a recorded step can be
    // replayed.
    if (recordActivity) _addActivityForNewResponder(KQDictionary{{QVHealthPushCategoryActivityKey, category->categoryID()}}, page);
    return page;
}

std::shared_ptr<QVUserActivityResponder> QVZeroruZataViewController::_pushDisplayTypeDetailViewControllerForDisplayTypeAnimated(
    const XJDisplayTypeRef& type, bool animated) {
    // A characteristic has no page of its own: the profile is presented instead of pushed, and the
    // empty responder tells callers that there is no new page to record.
    if (type->kind() == "characteristic") {
        if (auto delegate = QVAppDelegate::currentDelegate()) delegate->presentProfileViewController();
        return QVEmptyUserActivityResponder::emptyUserActivityResponder();
    }
    auto page = qv_detailViewControllerWithProfileDisplayDate(type, profile_, std::nullopt);
    auto navigation = navigationController();
    if (!page || !navigation) return QVEmptyUserActivityResponder::emptyUserActivityResponder();
    page->navigationItem()->setLargeTitleDisplayMode(2);
    navigation->pushViewControllerAnimated(page, animated);
    auto responder = QVAsUserActivityResponder(page);
    return responder;
}

void QVZeroruZataViewController::_addActivityForNewResponder(const KQDictionary& transition, const std::shared_ptr<UXViewController>& page) {
    profile_->userActivityManager()->transitionActivityForResponderNewResponderTransitionDictionary(self(), QVAsUserActivityResponder(page),
                                                                                                   transition);
}

std::shared_ptr<QVUserActivityResponder> QVZeroruZataViewController::applyTransitionActivity(const KQDictionary& activity) {
    const KQValue category = activity.get(QVHealthPushCategoryActivityKey);
    // The category key is looked at first, so an activity that carries both keys opens the
    // category. A value that is no integer counts as missing.
    if (category.isInteger()) {
        // An unknown category opens nothing.
        auto found = profile_->displayCategoryController()->categoryWithID(category.integerValue());
        // Opened without animation, unlike a tap.
        auto page = found ? _pushDisplayCategoryViewControllerForDisplayCategoryAnimated(found, false) : nullptr;
        if (auto responder = page ? QVAsUserActivityResponder(page) : nullptr) return responder;
        return QVEmptyUserActivityResponder::emptyUserActivityResponder();
    }
    const KQValue typeID = activity.get(QVHealthPushDataTypeViaSearchActivityKey);
    if (typeID.isInteger()) {
        if (auto type = profile_->displayTypeController()->displayTypeWithIdentifier(typeID.integerValue())) {
            auto responder = _pushDisplayTypeDetailViewControllerForDisplayTypeAnimated(type, false);
            // Only a page that was really pushed is recorded and returned; otherwise control falls
            // through to the empty responder at the end.
            if (auto page = std::dynamic_pointer_cast<UXViewController>(responder)) {
                _addActivityForNewResponder(KQDictionary{{QVHealthPushDataTypeViaSearchActivityKey, typeID}}, page);
                return responder;
            }
        }
    }
    return QVEmptyUserActivityResponder::emptyUserActivityResponder();
}

// ---- video

void QVZeroruZataViewController::playButtonTapped() {
    auto cell = _videoTableViewCell();
    // The row stays in state 1 while the address is fetched and the player is presented. Both ways
    // out, no address and presentation finished, set it back to 0, and a new way out would have to
    // do the same.
    cell->setState(1);
    std::weak_ptr<QVZeroruZataViewController> weak = self();
    QVVideoURLManager::fetchURLForVideoWithIdentifierHandler("onboarding", [weak](std::optional<KQURL> url, KQErrorRef) {
        auto page = weak.lock();
        if (!page) return;
        // No address: nothing to play, the row is ready again.
        if (!url) {
            page->_videoTableViewCell()->setState(0);
            return;
        }
        KQLogDefault(XJLogQuillmere(), "Playing the onboarding video from %{public}@", url->absoluteString());
        // Held by the page as well as by the player page, so the player does not depend on the
        // presented page alone.
        page->player_ = MDPlayer::playerWithURL(*url);
        auto playerPage = QVZeroruZataCategoryVideoPlayerViewController::init();
        playerPage->setPlayer(page->player_);
        std::weak_ptr<QVZeroruZataCategoryVideoPlayerViewController> weakPlayer = playerPage;
        // The closure captures both pages weakly, so waiting for the presentation keeps neither
        // alive. Playback starts only here, once the player is on screen, and is skipped if that
        // page has already gone.
        page->presentViewControllerAnimatedCompletion(playerPage, true, [weak, weakPlayer] {
            if (auto held = weak.lock()) held->_videoTableViewCell()->setState(0);
            if (auto shown = weakPlayer.lock()) shown->playbackController().autoplay();
        });
    });
}

// ---- performance harness

void QVZeroruZataViewController::testScrollPerformanceWithTestNameIterationsDeltaOptions(const std::string& name, int32_t iterations, double delta,
                                                                                         const KQDictionary& options) {
    const KQValue id = options.get(XJScrollPerformanceOptionCategoryKey);
    // A missing or non-integer option and an unknown category both end the test before anything is
    // pushed.
    auto category = id.isInteger() ? profile_->displayCategoryController()->categoryWithID(id.integerValue()) : nullptr;
    if (!category) return;
    // Neither animated nor recorded, so the run does not change the stored user activity.
    _pushDisplayCategoryViewControllerForDisplayCategoryAnimated(category, false, false);
    std::weak_ptr<QVZeroruZataViewController> weak = self();
    // The delay gives the pushed page time to load and fill its table. Whatever page is on top by
    // then is the one scrolled, and the test is dropped if the list or its navigation is gone.
    KQQueue::main()->after(3, [weak, name, iterations, delta] {
        auto page = weak.lock();
        auto navigation = page ? page->navigationController() : nullptr;
        auto top = navigation ? navigation->topViewController() : nullptr;
        if (!top) return;
        std::shared_ptr<UXTableView> table;
        // The category page derives from XJViewController and has a table of its own, so the cast
        // to the table controller class would miss it; hence the two separate casts. A page of
        // neither kind leaves the table null and no test runs.
        if (auto list = std::dynamic_pointer_cast<QVZeroruZataCategoryViewController>(top)) table = list->tableView();
        else if (auto tablePage = std::dynamic_pointer_cast<XJTableViewController>(top)) table = tablePage->tableView();
        if (table) XJPerformScrollTest(*table, name, iterations, delta);
    });
}
