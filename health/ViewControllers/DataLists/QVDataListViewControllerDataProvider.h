#pragma once

// What the data list page reads from the provider of its rows. Sections and
// indexes are unsigned. The page calls an optional operation only when it
// answers (the defaults answer std::nullopt or false for "not answered").
// Providers are made through the display-type dispatch's factory of shape
// initWithDisplayType:profile:. Main thread, except the update handler,
// which may be called on any thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQDate.h"
#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQPredicate.h"
#include "platform/ui/UXTableView.h"
#include "platform/ui/UXViewController.h"

class XJHealthStore;

// Cell styles: 0 value cell, 1 icon-and-subtitle cell, 2 the provider's own cell.
inline constexpr int64_t QVDataListCellStyleValue = 0;
inline constexpr int64_t QVDataListCellStyleSubtitle = 1;
inline constexpr int64_t QVDataListCellStyleCustom = 2;

// Delete options: 2 the object alone, 3 with its associated samples.
inline constexpr uint64_t QVDataListDeleteObjectOnly = 2;
inline constexpr uint64_t QVDataListDeleteWithAssociatedSamples = 3;

class QVDataListViewControllerDataProvider {
public:
    using Completion = std::function<void(bool success, KQErrorRef error)>;
    virtual ~QVDataListViewControllerDataProvider() = default;

    virtual std::string titleForSection(uint64_t section) = 0;
    virtual uint64_t numberOfObjectsForSection(uint64_t section) = 0;
    // An object the row stands for (a sample, a statistics row, a date or an interval).
    virtual std::shared_ptr<const KQObject> objectAtIndexForSection(uint64_t index, uint64_t section) = 0;
    virtual std::string textForObject(const std::shared_ptr<const KQObject>& object) = 0;
    virtual std::string secondaryTextForObject(const std::shared_ptr<const KQObject>& object) = 0;
    virtual void customizeTableView(UXTableView& tableView) = 0;
    virtual std::shared_ptr<UXTableViewCell> customCellForObjectIndexPathTableView(const std::shared_ptr<const KQObject>& object,
                                                                                  UXIndexPath indexPath, UXTableView& tableView) = 0;
    virtual void startCollectingDataWithUpdateHandler(std::function<void()> handler) = 0;
    virtual void stopCollectingData() = 0;
    virtual void deleteObjectsAtIndexPathHealthStoreOptionsCompletion(UXIndexPath indexPath,
                                                                      const std::shared_ptr<XJHealthStore>& healthStore,
                                                                      uint64_t options, Completion completion) = 0;
    virtual void removeObjectAtIndexForSectionSectionRemoved(uint64_t index, uint64_t section, bool* sectionRemoved) = 0;
    virtual void deleteAllData() = 0;
    virtual void viewControllerIsNearEndOfScreen() = 0;
    virtual std::shared_ptr<UXViewController> viewControllerForItemAtIndexPath(UXIndexPath indexPath) = 0;
    virtual std::optional<KQPredicate> defaultQueryPredicate() const = 0;
    virtual void setDefaultQueryPredicate(std::optional<KQPredicate> predicate) = 0;
    virtual int64_t cellStyle() const = 0;
    virtual uint64_t numberOfSections() const = 0;
    virtual bool textAdjustsFontSizeToFitWidth() const = 0;
    virtual double customCellHeight() const = 0;
    virtual double customEstimatedCellHeight() const = 0;

    // Optional.
    virtual std::shared_ptr<UXTableViewCell> customLoadingCellForRowAtIndexPathTableView(UXIndexPath, UXTableView&) {
        return nullptr;
    }
    virtual bool respondsToViewControllerWantsDataIncludingDate() const { return false; }
    virtual void viewControllerWantsDataIncludingDate(const KQDate&) {}
    virtual std::optional<bool> canEditRowAtIndexPath(UXIndexPath) { return std::nullopt; }
    virtual std::optional<bool> hasCompleteDataSet() const { return std::nullopt; }
    virtual std::optional<bool> calendarDateSelectorVisible() const { return std::nullopt; }
};
