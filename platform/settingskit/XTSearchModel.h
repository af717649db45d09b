#pragma once

// The settings search model's side that lists tell when their root rows
// change: reload, add or remove one row. Each change is recorded in order.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/settingskit/XTSpecifier.h"

class XTSearchModel {
public:
    enum class Change { Reload, Add, Remove };
    struct Record {
        Change change;
        std::string identifier;
        friend bool operator==(const Record&, const Record&) = default;
    };

    static XTSearchModel& sharedInstance();
    void reloadRootSpecifier(const XTSpecifierRef& specifier);
    void addRootSpecifier(const XTSpecifierRef& specifier);
    void removeRootSpecifier(const XTSpecifierRef& specifier);
    std::vector<Record> records() const;
    void clearRecords();

private:
    void record(Change change, const XTSpecifierRef& specifier);
    mutable std::mutex mutex_;
    std::vector<Record> records_;
};
