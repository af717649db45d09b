#pragma once

// The watch stocks app's settings pane: which stock the complication
// follows (a chooser of the phone stocks app's first 20 stocks) and what it
// shows. Every choice is written, pushed, and the phone stocks app is woken
// so that it refreshes its watch app.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/companionsettings/XKTAppGlanceManager.h"
#include "platform/kits/stocks/Stock.h"
#include "platform/log/KQLog.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/settingskit/XTListController.h"
#include "settings-panes/TickerZizaziSettings/StocksZizaziSyncPreferences.h"

class JUBComplicationStockController;

KQLogHandle JUBComplicationLog();
// The text of `key` in the pane's string table (the key itself when missing).
std::string JUBLocalizedString(const std::string& key);

class JUBComplicationStockControllerDelegate {
public:
    virtual ~JUBComplicationStockControllerDelegate() = default;
    virtual std::optional<std::string> complicationTickerSymbolForController(JUBComplicationStockController& controller) = 0;
    virtual std::vector<std::shared_ptr<Stock>> stocksForController(JUBComplicationStockController& controller) = 0;
    virtual void controllerUpdatedComplicationTickerSymbol(JUBComplicationStockController& controller,
                                                           const std::string& symbol) = 0;
};

class JUBComplicationStockController : public XTListController {
    KQ_CLASS(JUBComplicationStockController, XTListController)

public:
    static std::shared_ptr<JUBComplicationStockController> init();
    ~JUBComplicationStockController() override;
    std::vector<XTSpecifierRef> specifiers() override;
    void _applicationDidBecomeActive(const KQNotification& notification);
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    XTSpecifierRef _textFieldSpecifierWithNameUserInfo(const std::string& name, const KQValue& userInfo);

    std::shared_ptr<JUBComplicationStockControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::weak_ptr<JUBComplicationStockControllerDelegate>& delegate) { delegate_ = delegate; }

protected:
    JUBComplicationStockController() = default;

private:
    std::weak_ptr<JUBComplicationStockControllerDelegate> delegate_;
    KQObserverToken activeObserver_;
};

class JUBSettingsController : public XTListController, public JUBComplicationStockControllerDelegate {
    KQ_CLASS(JUBSettingsController, XTListController)

public:
    static std::shared_ptr<JUBSettingsController> init();
    ~JUBSettingsController() override;

    void viewWillAppear(bool animated) override;
    std::shared_ptr<UXViewController> controllerForSpecifier(const XTSpecifierRef& specifier) override;
    std::string localizedPaneTitle() override;
    std::vector<XTSpecifierRef> specifiers() override;
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    std::string _defaultStockChoice(const XTSpecifierRef& row);
    // The stocks app's list, read afresh: at most the first 20 usable stocks.
    std::vector<std::shared_ptr<Stock>> _stocks();
    void _updateComplicationDataType(int64_t mode);

    std::optional<std::string> complicationTickerSymbolForController(JUBComplicationStockController&) override;
    std::vector<std::shared_ptr<Stock>> stocksForController(JUBComplicationStockController&) override { return _stocks(); }
    void controllerUpdatedComplicationTickerSymbol(JUBComplicationStockController&, const std::string& symbol) override;

    const std::shared_ptr<XKTAppGlanceManager>& manager() const { return manager_; }
    const std::shared_ptr<StocksZizaziSyncPreferences>& preferences() const { return preferences_; }

protected:
    JUBSettingsController() = default;

private:
    std::shared_ptr<XKTAppGlanceManager> manager_;
    std::shared_ptr<StocksZizaziSyncPreferences> preferences_;
};

struct JUBAppLauncher {
    // Opens the phone stocks app in the background with a watch-app request,
    // under a process assertion released 10 s after the app answered; only
    // with an active watch on OS 2.0 or later.
    static void launchStocksApp();
};
