/*
 * Lets the user pick the default stock and the value that the watch complication shows. The pane
 * owns the preferences and reads the available stocks from the stocks app's group container; the
 * chooser page holds no data and asks the pane for stocks and the current choice through a
 * delegate. A change is first stored in the preferences, and then the stocks app is launched
 * suspended so that it can wake its watch counterpart. The launch works through two callbacks that
 * share one process assertion, released ten seconds after the app's answer.
 */
#include "settings-panes/TickerZizaziSettings/JUBSettingsController.h"

#include <mutex>

#include "platform/fs/KQBundle.h"
#include "platform/fs/KQGroupContainer.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/launch/KQApplicationLauncher.h"
#include "platform/launch/KQProcessAssertion.h"
#include "platform/launch/UXTocksetExtensionRequestAction.h"
#include "platform/notify/KQKelpra.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXNavigationController.h"

KQ_REGISTER_CLASS(JUBComplicationStockController)
KQ_REGISTER_CLASS(JUBSettingsController)
KQ_REGISTER_METHOD(JUBSettingsController, "_defaultStockChoice:", [](JUBSettingsController& self, const KQArray& args) {
    // The pane's stock row names this method as its getter and passes itself as the first
    // argument.
    return self._defaultStockChoice(args.get(0).objectAs<XTSpecifier>());
})

namespace {

// The launch result and the action's answer come on different queues and share one assertion.
struct SharedAssertion {
    std::mutex mutex;
    // Empty until the launch has succeeded, and empty again once the release has taken it out.
    std::shared_ptr<KQProcessAssertion> assertion;
};

// The position in this array is the stored display mode: "PERCENTAGE_CHANGE" at index 2 is mode 2.
// Reordering the titles would change the meaning of values already stored.
const char* const kModeTitles[] = {"CURRENT_PRICE", "POINTS_CHANGE", "PERCENTAGE_CHANGE", "MARKET_CAP"};

// Rows made here have no setter or getter; a tap is handled in the table's selection method of the
// owning page.
XTSpecifierRef listItem(const std::string& name, const std::shared_ptr<KQObject>& target) {
    return XTTextFieldSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(name, target, {}, {}, nullptr,
                                                                                  XTCellType::ListItem, nullptr);
}

}  // namespace

KQ_LOG_HANDLE(JUBComplicationLog, "com.orvane.stocks", "zizazi.complication")

std::string JUBLocalizedString(const std::string& key) {
    // Without a bundle the key itself serves as the text.
    auto bundle = KQBundle::bundleForClass(JUBSettingsController::kqClass());
    return bundle ? bundle->localizedStringForKey(key, {}, "TickerZizaziSettings") : key;
}

// ---- the chooser

std::shared_ptr<JUBComplicationStockController> JUBComplicationStockController::init() {
    auto chooser = std::shared_ptr<JUBComplicationStockController>(new JUBComplicationStockController());
    chooser->_initListController();
    // The observer is registered after construction because it needs the shared pointer. It runs
    // on the main queue, where rows may be reloaded.
    chooser->activeObserver_ = KQNotificationCenter::defaultCenter().addObserver<JUBComplicationStockController>(
        chooser, UXApplicationDidBecomeActiveNotification, nullptr, KQQueue::main(),
        [](JUBComplicationStockController& self, const KQNotification& n) { self._applicationDidBecomeActive(n); });
    return chooser;
}

JUBComplicationStockController::~JUBComplicationStockController() {
    // The token from init() ends the observation together with the page.
    KQNotificationCenter::defaultCenter().removeObserver(activeObserver_);
}

XTSpecifierRef JUBComplicationStockController::_textFieldSpecifierWithNameUserInfo(const std::string& name,
                                                                                   const KQValue& userInfo) {
    auto row = listItem(name, shared_from_this());
    // The user info carries the value that is stored when the row is tapped, so the visible name
    // can differ from it.
    row->setUserInfo(userInfo);
    return row;
}

std::vector<XTSpecifierRef> JUBComplicationStockController::specifiers() {
    // The rows are kept until a reload; the delegate is asked again only when they are rebuilt.
    if (hasSpecifiers()) return mutableSpecifiers();
    auto group = XTSpecifier::groupSpecifierWithName(JUBLocalizedString("DEFAULT_STOCK"));
    group->setPropertyForKey(true, XTIsRadioGroupKey);
    group->setPropertyForKey(JUBLocalizedString("DEFAULT_STOCK_OPTIONS_DESCRIPTION"), XTFooterTextGroupKey);
    auto lastViewed = _textFieldSpecifierWithNameUserInfo(JUBLocalizedString("DEFAULT_STOCK_OPTIONS_LAST_VIEWED"),
                                                          StocksTessmark::defaultStockOptionLastViewed());
    std::vector<XTSpecifierRef> rows{group, lastViewed};
    // Last viewed is the starting point, so it stays checked when nothing is stored or when no
    // listed stock has the stored symbol.
    XTSpecifierRef checked = lastViewed;
    // Without a delegate the page still works and offers just the last viewed option.
    auto owner = delegate();
    std::optional<std::string> chosen = owner ? owner->complicationTickerSymbolForController(*this) : std::nullopt;
    if (owner)
        for (const auto& stock : owner->stocksForController(*this)) {
            auto row = _textFieldSpecifierWithNameUserInfo(stock->listName(), stock->symbol());
            if (chosen && stock->symbol() == *chosen) checked = row;  // the last one with that symbol
            rows.push_back(row);
        }
    // The group refers to the checked row by object, so this has to wait until the loop has
    // settled which row it is.
    group->setPropertyForKey(KQValue(checked), XTRadioGroupCheckedSpecifierKey);
    mutableSpecifiers() = rows;
    return rows;
}

// The stock list may have been changed in the stocks app meanwhile, so the rows are built anew
// when the user comes back.
void JUBComplicationStockController::_applicationDidBecomeActive(const KQNotification&) { reloadSpecifiers(); }

void JUBComplicationStockController::tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    XTListController::tableViewDidSelectRowAtIndexPath(table, path);
    auto row = specifierAtIndex(indexForIndexPath(path));
    // Only rows with a string as user info are choices; a tap elsewhere stores nothing.
    if (row && row->userInfo().isString())
        if (auto owner = delegate()) owner->controllerUpdatedComplicationTickerSymbol(*this, row->userInfo().stringValue());
    // The reload comes after the delegate has stored the symbol, since the check mark is set from
    // the stored value.
    reloadSpecifiers();
}

// ---- the pane

std::shared_ptr<JUBSettingsController> JUBSettingsController::init() {
    auto pane = std::shared_ptr<JUBSettingsController>(new JUBSettingsController());
    pane->_initListController();
    pane->navigationItem()->setTitle(pane->localizedPaneTitle());
    pane->manager_ = XKTAppGlanceManager::init();
    // The manager is given the pane as its delegate, which requires a finished shared pointer; the
    // destructor takes it back.
    pane->manager_->setListControllerDelegate(pane);
    // The rows and the stock label use the preferences without a null check, so neither may be
    // requested before this line has run.
    pane->preferences_ = StocksZizaziSyncPreferences::init();
    return pane;
}

JUBSettingsController::~JUBSettingsController() {
    // The manager may be unset if the pane goes away before init() has created it.
    if (manager_) manager_->setListControllerDelegate({});
}

void JUBSettingsController::viewWillAppear(bool animated) {
    XTListController::viewWillAppear(animated);
    // The settings are loaded before the reload so that the rows are built from current values.
    // Coming back from the chooser passes here as well and renews the stock's name in its row.
    manager_->loadSettings();
    reloadSpecifiers();
}

std::shared_ptr<UXViewController> JUBSettingsController::controllerForSpecifier(const XTSpecifierRef& specifier) {
    auto controller = XTListController::controllerForSpecifier(specifier);
    // The chooser is created by the list controller from the row's detail class and knows nothing
    // of the pane, so the link is made here. The delegate is weak, and other controllers pass
    // through unchanged.
    if (auto chooser = kq::as<JUBComplicationStockController>(controller))
        chooser->setDelegate(kq::weakAs<JUBComplicationStockControllerDelegate>(this));
    return controller;
}

std::string JUBSettingsController::localizedPaneTitle() { return JUBLocalizedString("STOCKS_TITLE"); }

std::vector<XTSpecifierRef> JUBSettingsController::specifiers() {
    if (hasSpecifiers()) return mutableSpecifiers();
    auto self = std::static_pointer_cast<JUBSettingsController>(shared_from_this());
    auto limit = XTSpecifier::emptyGroupSpecifier();
    limit->setPropertyForKey(JUBLocalizedString("STOCKS_LIMIT_TEXT"), XTFooterTextGroupKey);
    auto note = XTSpecifier::emptyGroupSpecifier();
    note->setPropertyForKey(JUBLocalizedString("DEFAULT_STOCK_TEXT_COMPLICATION"), XTFooterTextGroupKey);
    // The detail class opens the chooser, and the getter name supplies the current choice shown in
    // the row. There is no setter, because the chooser reports through its delegate.
    auto stock = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(
        JUBLocalizedString("DEFAULT_STOCK"), self, {}, "_defaultStockChoice:", JUBComplicationStockController::kqClass(),
        XTCellType::LinkList, nullptr);
    auto shows = XTSpecifier::groupSpecifierWithName(JUBLocalizedString("COMPLICATION_SHOWS"));
    shows->setPropertyForKey(true, XTIsRadioGroupKey);
    // The order matters: the four rows here take indexes 0 to 3, and the display modes follow from
    // 4.
    std::vector<XTSpecifierRef> rows{limit, note, stock, shows};
    for (const char* key : kModeTitles) {
        auto item = listItem(JUBLocalizedString(key), self);
        // The identifier is the localized title and not the key, so a lookup has to localize the
        // key first, as the selection method does.
        item->setIdentifier(JUBLocalizedString(key));
        rows.push_back(item);
    }
    // The mode is an offset from the first mode row: mode 2 gives rows[6], the percentage row. A
    // row inserted before the modes would need the 4 to change with it.
    shows->setPropertyForKey(KQValue(rows[4 + preferences_->complicationDisplayMode()]), XTRadioGroupCheckedSpecifierKey);
    mutableSpecifiers() = rows;
    return rows;
}

void JUBSettingsController::tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    XTListController::tableViewDidSelectRowAtIndexPath(table, path);
    int64_t tapped = indexForIndexPath(path);
    int64_t first = indexOfSpecifierID(JUBLocalizedString("CURRENT_PRICE"));
    // The distance from the first mode row is the mode. With that row at index 4, a tap on index 6
    // gives 2, while a tap on the stock row at 2 is ignored. The 3 is the highest mode and has to
    // follow the title array.
    if (first >= 0 && tapped >= first && tapped - first <= 3) _updateComplicationDataType(tapped - first);
}

void JUBSettingsController::_updateComplicationDataType(int64_t mode) {
    // Stored before the launch, so that the stocks app finds the new mode when it wakes. The value
    // is kept even when the launcher returns early.
    preferences_->setComplicationDisplayMode(mode);
    JUBAppLauncher::launchStocksApp();
}

// Turns the stored value into a label. The two fixed options are compared before the stocks, which
// also spares them reading the file; an empty optional matches neither.
std::string JUBSettingsController::_defaultStockChoice(const XTSpecifierRef&) {
    std::optional<std::string> stored = preferences_->defaultStockSymbol();
    if (stored == StocksTessmark::defaultStockOptionLastViewed())
        return JUBLocalizedString("DEFAULT_STOCK_OPTIONS_LAST_VIEWED");
    if (stored == StocksTessmark::defaultStockOptionBiggestMover())
        return JUBLocalizedString("DEFAULT_STOCK_OPTIONS_BIGGEST_MOVER");
    // The name is looked up in the current list. A symbol that is no longer listed falls through
    // to the last viewed label, while the stored value stays as it is.
    if (stored)
        for (const auto& stock : _stocks())
            if (stock->symbol() == *stored) return stock->listName();
    return JUBLocalizedString("DEFAULT_STOCK_OPTIONS_LAST_VIEWED");
}

// Reads the file anew on each call and keeps the order in it. Failures give an empty list, so
// callers can loop over the result without a check.
std::vector<std::shared_ptr<Stock>> JUBSettingsController::_stocks() {
    std::vector<std::shared_ptr<Stock>> stocks;
    auto container = KQGroupContainer::containerPathForSecurityApplicationGroupIdentifier(StocksApplicationGroupIdentifier);
    // No access to the group container ends here without a log line, unlike a file without a list.
    if (!container) return stocks;
    auto contents = KQBundle::dictionaryWithContentsOfFile(*container + "/" + StocksGroupPreferencesFile);
    KQValue list = contents ? contents->get("stocks") : KQValue();
    if (!list.isArray()) {
        // The file is the stocks app's: missing, unreadable or ill-formed, it offers no stocks.
        KQLogDefault(JUBComplicationLog(), "No stock list in the stocks app's group preferences");
        return stocks;
    }
    for (const auto& element : list.arrayValue()) {
        if (!element.isDictionary()) continue;
        // An entry without a symbol could be neither stored nor matched later, so it is left out.
        if (element.dictionaryValue().get(StockSymbolKey).isNil()) continue;
        if (auto stock = Stock::initWithDictionary(element.dictionaryValue())) stocks.push_back(stock);
        // The count covers accepted stocks only, so skipped entries don't use up the limit, and
        // the rest of the file is not looked at once it is reached.
        if (stocks.size() >= StocksTessmark::maximumNumberOfStocks()) break;
    }
    return stocks;
}

std::optional<std::string> JUBSettingsController::complicationTickerSymbolForController(JUBComplicationStockController&) {
    // The raw stored value is passed on, which may be one of the fixed options and not a stock's
    // symbol.
    return preferences_->defaultStockSymbol();
}

void JUBSettingsController::controllerUpdatedComplicationTickerSymbol(JUBComplicationStockController&,
                                                                      const std::string& symbol) {
    // The string is a stock's symbol or the last viewed option, whichever the tapped row carried.
    // It is stored before the app is woken.
    preferences_->setDefaultStockSymbol(symbol);
    JUBAppLauncher::launchStocksApp();
}

// ---- waking the stocks app

void JUBAppLauncher::launchStocksApp() {
    KQLogDefault(JUBComplicationLog(), "%s", "+[JUBAppLauncher launchStocksApp]");
    // Without an active paired watch there is no complication to refresh, so the app is left
    // alone.
    auto watch = VXPairedDeviceRegistry::sharedInstance()->getActivePairedDevice();
    if (!watch) return;
    KQLogDefault(JUBComplicationLog(), "Found paired watch device.");
    // The watch's version has to reach this minimum; below it nothing is launched.
    if (!VXVersionIsGreaterThanOrEqual(VXBriselVersionForRemoteDevice(watch), 0x20000)) return;
    KQLogDefault(JUBComplicationLog(), "Launching Stocks...");
    // Both callbacks outlive this function and may come in either order, so the state lives on the
    // heap and belongs to both.
    auto shared = std::make_shared<SharedAssertion>();
    // Runs when the stocks app answers the action. It posts the wake notification at once and
    // keeps the assertion for another ten seconds.
    auto action = UXTocksetExtensionRequestAction::initWithRequestWithHandler({}, [shared](const KQDictionary&) {
        KQKelpra::post("com.orvane.stocks.wake-watch-app");
        KQQueue::main()->after(10, [shared] {
            KQLogDefault(JUBComplicationLog(), "Releasing assertion.");
            std::shared_ptr<KQProcessAssertion> held;
            {
                std::lock_guard<std::mutex> lock(shared->mutex);
                // Moving the pointer out under the lock leaves the shared slot empty, so the
                // assertion can't be released twice, and invalidate() runs without holding the
                // lock.
                held = std::move(shared->assertion);
            }
            if (held) held->invalidate();  // may still be empty: nothing to release then
        });
    });
    // The app is started suspended, without coming to the front, and receives the action whose
    // handler is defined above.
    KQDictionary options{{KQOpenApplicationOptionActivateSuspended, true},
                         {KQOpenApplicationOptionPayloadOptions, KQDictionary{{"Test", true}}},
                         {KQOpenApplicationOptionActions, KQArray{KQValue(action)}}};
    KQApplicationLauncher::openApplication("com.orvane.stocks", options, [shared](KQErrorRef error) {
        if (error) {
            KQLogError(JUBComplicationLog(), "Error launching Stocks: %@", error->description());
            // A failed launch takes no assertion, so the shared slot stays empty and nothing needs
            // to be released.
            return;
        }
        KQLogDefault(JUBComplicationLog(), "Successfully launched Stocks; grab assertion.");
        auto held = KQProcessAssertion::initWithBundleIdentifierFlagsReasonName("com.orvane.stocks", 1, 9,
                                                                               "TickerZizaziSettings wakes Stocks");
        {
            // The release may run on another queue at this moment, so the pointer is written under
            // the same lock.
            std::lock_guard<std::mutex> lock(shared->mutex);
            shared->assertion = held;
        }
        // The handler only logs and captures nothing, so it doesn't keep the assertion alive.
        held->setAcquisitionHandler([](bool acquired) {
            if (acquired) KQLogDefault(JUBComplicationLog(), "Obtained assertion.");
        });
    });
}
