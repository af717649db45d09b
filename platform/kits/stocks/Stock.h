#pragma once

// The stocks framework's stock record, made from one entry of the stocks
// app's list: {"symbol": ticker, "listName": shown name} (keys ours). The
// app's list lives in its group container "group.com.orvane.stocks", in
// "Library/Preferences/group.com.orvane.stocks.plist" under "stocks"; only
// the app writes it (the test face seeds it).

#include <memory>
#include <string>

#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"

inline constexpr const char StockSymbolKey[] = "symbol";
inline constexpr const char StockListNameKey[] = "listName";
inline constexpr const char StocksApplicationGroupIdentifier[] = "group.com.orvane.stocks";
inline constexpr const char StocksGroupPreferencesFile[] = "Library/Preferences/group.com.orvane.stocks.plist";

class Stock : public KQObject {
    KQ_CLASS(Stock, KQObject)

public:
    // nil unless the dictionary holds a non-empty string symbol; the list name falls back to the symbol.
    static std::shared_ptr<Stock> initWithDictionary(const KQDictionary& dictionary);
    const std::string& symbol() const { return symbol_; }
    const std::string& listName() const { return listName_; }

protected:
    Stock() = default;

private:
    std::string symbol_;
    std::string listName_;
};
