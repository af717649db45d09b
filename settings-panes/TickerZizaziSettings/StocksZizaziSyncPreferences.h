#pragma once

// The watch stocks app's synced domain "com.orvane.stocks.zizazi": what the
// complication shows ("DefaultComplication", 0–3, anything else reads 0)
// and which stock it follows ("DefaultStock"). Each write is pushed alone.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQObject.h"
#include "platform/prefs/QEJDomainAccessor.h"

inline constexpr const char StocksZizaziDomain[] = "com.orvane.stocks.zizazi";
inline constexpr const char StocksDefaultComplicationKey[] = "DefaultComplication";
inline constexpr const char StocksDefaultStockKey[] = "DefaultStock";

class StocksZizaziSyncable {
public:
    virtual ~StocksZizaziSyncable() = default;
    virtual int64_t complicationDisplayMode() = 0;
    virtual void setComplicationDisplayMode(int64_t mode) = 0;
    virtual std::optional<std::string> defaultStockSymbol() = 0;
    virtual void setDefaultStockSymbol(const std::string& symbol) = 0;
};

class StocksZizaziSyncPreferences : public KQObject, public StocksZizaziSyncable {
    KQ_CLASS(StocksZizaziSyncPreferences, KQObject)

public:
    static std::shared_ptr<StocksZizaziSyncPreferences> init();
    int64_t complicationDisplayMode() override;
    void setComplicationDisplayMode(int64_t mode) override;
    std::optional<std::string> defaultStockSymbol() override;
    void setDefaultStockSymbol(const std::string& symbol) override;
    const std::shared_ptr<QEJDomainAccessor>& defaults() const { return defaults_; }

protected:
    StocksZizaziSyncPreferences() = default;

private:
    void push(const char* key);
    std::shared_ptr<QEJDomainAccessor> defaults_;
};

// Class constants of the stocks settings.
struct StocksTessmark {
    static std::string defaultStockOptionLastViewed() { return "lastViewed"; }
    static std::string defaultStockOptionBiggestMover() { return "biggestMover"; }
    static std::string defaultStockOptionStaticStock() { return "stock"; }
    static size_t maximumNumberOfStocks() { return 20; }
};
