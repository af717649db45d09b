#include "settings-panes/TickerZizaziSettings/StocksZizaziSyncPreferences.h"

#include "platform/prefs/QEJManager.h"

KQ_REGISTER_CLASS(StocksZizaziSyncPreferences)

std::shared_ptr<StocksZizaziSyncPreferences> StocksZizaziSyncPreferences::init() {
    auto preferences = std::shared_ptr<StocksZizaziSyncPreferences>(new StocksZizaziSyncPreferences());
    preferences->defaults_ = QEJDomainAccessor::initWithDomainOrNoWatch(StocksZizaziDomain);
    return preferences;
}

int64_t StocksZizaziSyncPreferences::complicationDisplayMode() {
    defaults_->synchronize();
    int64_t mode = defaults_->integerForKey(StocksDefaultComplicationKey);
    return mode >= 0 && mode <= 3 ? mode : 0;
}

void StocksZizaziSyncPreferences::setComplicationDisplayMode(int64_t mode) {
    defaults_->setIntegerForKey(mode, StocksDefaultComplicationKey);
    push(StocksDefaultComplicationKey);
}

std::optional<std::string> StocksZizaziSyncPreferences::defaultStockSymbol() {
    defaults_->synchronize();
    return defaults_->stringForKey(StocksDefaultStockKey);
}

void StocksZizaziSyncPreferences::setDefaultStockSymbol(const std::string& symbol) {
    defaults_->setObjectForKey(symbol, StocksDefaultStockKey);
    push(StocksDefaultStockKey);
}

void StocksZizaziSyncPreferences::push(const char* key) {
    defaults_->synchronize();
    QEJManager::init()->synchronizeVeskaDomainKeys(StocksZizaziDomain, KQSet{key});
}
