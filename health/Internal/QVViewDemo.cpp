/*
 * Runs a small stand-alone shell for looking at single views with fixed sample values. The launch
 * arguments decide which app delegate class is named; the demo delegate then creates a profile and
 * shows a list inside a navigation controller. Choosing a row goes from view name to screen class
 * name to factory, and the factory's screen is pushed with the same profile. The current-value
 * screen builds its sample sources once, at construction, and its cells read from them.
 */
#include "health/Internal/QVViewDemo.h"

#include <cstring>

#include "health/QVProfile.h"
#include "health/ViewControllers/Today/QVCurrentValueTableViewCell.h"
#include "platform/kits/healthinterface/XJDisplayTypeController.h"
#include "platform/stores/health/XJLogs.h"
#include "platform/ui/UXAttributedString.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXScreen.h"

KQ_REGISTER_CLASS(QVViewDemoAppDelegate)
KQ_REGISTER_CLASS(QVViewDemoTableViewController)
KQ_REGISTER_CLASS(QVCurrentValueTVCDemoFakeDisplayType)
KQ_REGISTER_CLASS(QVCurrentValueTVCDemoFakePrimaryValueSource)
KQ_REGISTER_CLASS(QVCurrentValueTVCDemoViewController)

namespace {
constexpr const char kListCellIdentifier[] = "reuseIdenfier";
constexpr const char kCurrentValueCellIdentifier[] = "QVCurrentValueTableViewCell";
}  // namespace

// The result points to a string literal, so it stays valid whatever happens to the arguments. The
// scan starts at 1 to leave the program name alone, and null entries are kept.
const char* QVTakeLaunchDelegateClassName(std::vector<char*>& arguments) {
    const char* delegate = "QVAppDelegate";
    for (size_t i = 1; i < arguments.size();) {
        if (arguments[i] && std::strcmp(arguments[i], QVViewDemoLaunchArgument) == 0) {
            // This text must stay equal to the delegate's class name, since the caller gets
            // nothing but the name.
            delegate = "QVViewDemoAppDelegate";
            // The index stays put after an erase because the next argument moves into this slot.
            // With {"app", "-QVViewDemo", "-QVViewDemo", "-x"}, both copies go at index 1 and
            // {"app", "-x"} remains.
            arguments.erase(arguments.begin() + std::ptrdiff_t(i));
        } else {
            ++i;
        }
    }
    return delegate;
}

// ---- the delegate

std::shared_ptr<QVViewDemoAppDelegate> QVViewDemoAppDelegate::init() { return std::shared_ptr<QVViewDemoAppDelegate>(new QVViewDemoAppDelegate()); }

// The profile is made before the list, which keeps its own shared reference to it. The window is
// stored in a member so that it outlives this call.
bool QVViewDemoAppDelegate::applicationDidFinishLaunchingWithOptions(UXApplication&, const KQDictionary&) {
    profile_ = QVProfile::init();
    auto list = QVViewDemoTableViewController::initWithProfile(profile_);
    window_ = UXWindow::init();
    window_->setRootViewController(UXNavigationController::initWithRootViewController(list));
    window_->makeKeyAndVisible();
    return true;
}

// ---- the list

const std::vector<std::string>& QVViewDemoTableViewController::demoList() {
    static const std::vector<std::string> list = {"QVCurrentValueTableViewCell", "QVHeartRateContextView"};
    return list;
}

// Values here must match keys of demoFactories. A listed name may be absent, as
// "QVHeartRateContextView" is; its row is still shown.
const std::map<std::string, std::string>& QVViewDemoTableViewController::demoMap() {
    static const std::map<std::string, std::string> map = {{"QVCurrentValueTableViewCell", "QVCurrentValueTVCDemoViewController"}};
    return map;
}

const std::map<std::string, QVViewDemoTableViewController::DemoFactory>& QVViewDemoTableViewController::demoFactories() {
    static const std::map<std::string, DemoFactory> factories = {
        {"QVCurrentValueTVCDemoViewController",
         [](const std::shared_ptr<QVProfile>& profile) { return QVCurrentValueTVCDemoViewController::initWithProfile(profile); }},
    };
    return factories;
}

std::shared_ptr<QVViewDemoTableViewController> QVViewDemoTableViewController::initWithProfile(std::shared_ptr<QVProfile> profile) {
    std::shared_ptr<QVViewDemoTableViewController> list(new QVViewDemoTableViewController());
    list->_initWithStyle(UXTableViewStyle::Plain);
    list->profile_ = std::move(profile);
    return list;
}

void QVViewDemoTableViewController::viewDidLoad() { XJTableViewController::viewDidLoad(); }

int64_t QVViewDemoTableViewController::tableViewNumberOfRowsInSection(UXTableView&, int64_t) { return int64_t(demoList().size()); }

// The name is set on every call because a reused cell may still carry another row's text. A row
// outside the list makes at() throw, whereas selection ignores such a row.
std::shared_ptr<UXTableViewCell> QVViewDemoTableViewController::tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    auto cell = table.dequeueReusableCellWithIdentifier(kListCellIdentifier);
    if (!cell) cell = UXTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, kListCellIdentifier);
    const std::string& name = demoList().at(size_t(path.row));
    cell->setText(name);
    cell->textLabel()->setText(name);
    return cell;
}

void QVViewDemoTableViewController::tableViewDidSelectRowAtIndexPath(UXTableView&, UXIndexPath path) {
    if (path.row < 0 || size_t(path.row) >= demoList().size()) return;
    const std::string& name = demoList()[size_t(path.row)];
    // Two lookups in sequence: "QVCurrentValueTableViewCell" gives
    // "QVCurrentValueTVCDemoViewController", which gives the factory. A miss in the first map is
    // turned into the second map's end, so one test below covers both failures and screen is not
    // dereferenced at its end. Comparing iterators works because each accessor returns the same
    // static map every time.
    auto screen = demoMap().find(name);
    auto factory = screen == demoMap().end() ? demoFactories().end() : demoFactories().find(screen->second);
    // A listed view without a demo screen opens nothing.
    if (factory == demoFactories().end()) {
        KQLogDefault(XJLogQuillmere(), "No demo screen for %{public}@", name);
        return;
    }
    // Outside a navigation controller the selection does nothing, and the screen is not even
    // created.
    if (auto navigation = navigationController()) navigation->pushViewControllerAnimated(factory->second(profile_), true);
}

// ---- the current-value demo

std::shared_ptr<QVCurrentValueTVCDemoFakeDisplayType> QVCurrentValueTVCDemoFakeDisplayType::init() {
    std::shared_ptr<QVCurrentValueTVCDemoFakeDisplayType> type(new QVCurrentValueTVCDemoFakeDisplayType());
    type->_initFromDictionary({}, nullptr);
    return type;
}

std::shared_ptr<QVCurrentValueTVCDemoFakePrimaryValueSource> QVCurrentValueTVCDemoFakePrimaryValueSource::init() {
    return std::shared_ptr<QVCurrentValueTVCDemoFakePrimaryValueSource>(new QVCurrentValueTVCDemoFakePrimaryValueSource());
}

// Builds a new string on each call. The separating space belongs to the unit's run and so takes
// the unit font: "10,000" and "steps" give "10,000 steps", while an empty unit leaves
// "Indeterminate" with no trailing space.
UXAttributedStringRef QVCurrentValueTVCDemoFakePrimaryValueSource::mostRecentValueWithValueFontUnitFont(const UXFontRef& valueFont,
                                                                                                       const UXFontRef& unitFont) const {
    UXTextAttributes value, unit;
    value.font = valueFont;
    unit.font = unitFont;
    auto text = UXMutableAttributedString::initWithString(mostRecentValueText, value);
    if (!mostRecentUnitText.empty()) text->appendAttributedString(*UXAttributedString::initWithString(" " + mostRecentUnitText, unit));
    return text;
}

std::shared_ptr<QVCurrentValueTVCDemoViewController> QVCurrentValueTVCDemoViewController::initWithProfile(std::shared_ptr<QVProfile> profile) {
    std::shared_ptr<QVCurrentValueTVCDemoViewController> demo(new QVCurrentValueTVCDemoViewController());
    demo->_initWithStyle(UXTableViewStyle::Plain);
    demo->profile_ = std::move(profile);
    // Must follow the profile assignment, since createDataSources reads the display categories
    // through profile_.
    demo->dataSources_ = demo->createDataSources();
    return demo;
}

// Returns fresh sources in table order without storing them, so calling it again leaves the shown
// rows unchanged. The profile must not be null.
std::vector<std::shared_ptr<QVCurrentValueTVCDemoFakePrimaryValueSource>> QVCurrentValueTVCDemoViewController::createDataSources() const {
    struct Row {
        const char *name, *value, *unit, *context;
    };
    // The rows cover different shapes of text: a point or a comma as the grouping mark, a short or
    // a long context line, and a result in words with no unit.
    static const Row rows[] = {
        {"Schritte", "18.625", "Schritte", "9.7., 18:41"},
        {"Steps", "10,000", "steps", "Last Updated: Today 12:00pm"},
        {"Ovulation Test Result", "Indeterminate", "", "Last Updated: Today 12:00pm"},
    };
    const auto& categories = profile_->displayCategoryController()->allDisplayCategories();
    std::vector<std::shared_ptr<QVCurrentValueTVCDemoFakePrimaryValueSource>> sources;
    for (const auto& row : rows) {
        auto type = QVCurrentValueTVCDemoFakeDisplayType::init();
        type->setDisplayName(row.name);
        auto source = QVCurrentValueTVCDemoFakePrimaryValueSource::init();
        source->displayType_ = type;
        // All rows share the first category; with no categories the source carries a null one.
        source->displayCategory_ = categories.empty() ? nullptr : categories.front();
        source->mostRecentValueText = row.value;
        source->mostRecentUnitText = row.unit;
        source->contextualText = row.context;
        source->marginMode = 1;
        sources.push_back(source);
    }
    return sources;
}

void QVCurrentValueTVCDemoViewController::viewDidLoad() {
    XJTableViewController::viewDidLoad();
    tableView()->metrics().separatorStyle = 0;
}

std::shared_ptr<UXTableViewCell> QVCurrentValueTVCDemoViewController::tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    auto cell = kq::as<QVCurrentValueTableViewCell>(table.dequeueReusableCellWithIdentifier(kCurrentValueCellIdentifier));
    // A cell is created only when none can be reused, and it takes the profile's date cache, so
    // the profile is needed here as well.
    if (!cell) cell = QVCurrentValueTableViewCell::initWithReuseIdentifierDateCacheDelegate(kCurrentValueCellIdentifier, profile_->dateCache(), nullptr);
    const auto& source = dataSources_.at(size_t(path.row));
    // Source and margin mode are both set on every pass, because a reused cell may hold those of
    // another row.
    cell->setPrimaryValueSource(source);
    cell->setMarginMode(source->marginMode);
    return cell;
}

// Every row gets the cell class's preferred height, whatever its text.
std::optional<double> QVCurrentValueTVCDemoViewController::tableViewHeightForRowAtIndexPath(UXTableView&, UXIndexPath) {
    return QVCurrentValueTableViewCell::preferredHeight();
}
