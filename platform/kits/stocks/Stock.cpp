/*
 * Builds a stock record from a dictionary, returning null without a usable symbol; a list name
 * that is a string is kept even when empty.
 */
#include "platform/kits/stocks/Stock.h"

KQ_REGISTER_CLASS(Stock)

std::shared_ptr<Stock> Stock::initWithDictionary(const KQDictionary& dictionary) {
    KQValue symbol = dictionary.get(StockSymbolKey);
    if (!symbol.isString() || symbol.stringValue().empty()) return nullptr;
    auto stock = std::shared_ptr<Stock>(new Stock());
    stock->symbol_ = symbol.stringValue();
    KQValue name = dictionary.get(StockListNameKey);
    stock->listName_ = name.isString() ? name.stringValue() : stock->symbol_;
    return stock;
}
