#pragma once

// A table data source that stands between a table and the real one and may
// shorten its answers by a filter type (a car that limits its interface).
// Here it passes every answer through unchanged and keeps the filter type,
// so callers can check what they set. The table data source is held weakly.

#include <cstdint>
#include <memory>

#include "platform/core/KQObject.h"
#include "platform/ui/UXTableView.h"

class _UXFilteredDataSource : public KQObject, public UXTableViewDataSource {
    KQ_CLASS(_UXFilteredDataSource, KQObject)

public:
    static std::shared_ptr<_UXFilteredDataSource> init();

    std::shared_ptr<UXTableViewDataSource> tableDataSource() const { return tableDataSource_.lock(); }
    void setTableDataSource(std::weak_ptr<UXTableViewDataSource> dataSource) { tableDataSource_ = std::move(dataSource); }
    int64_t filterType() const { return filterType_; }
    void setFilterType(int64_t type) { filterType_ = type; }

    int64_t numberOfSectionsInTableView(UXTableView& table) override;
    int64_t tableViewNumberOfRowsInSection(UXTableView& table, int64_t section) override;
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    std::optional<std::string> tableViewTitleForHeaderInSection(UXTableView& table, int64_t section) override;
    bool tableViewCanEditRowAtIndexPath(UXTableView& table, UXIndexPath path) override;

protected:
    _UXFilteredDataSource() = default;

private:
    std::weak_ptr<UXTableViewDataSource> tableDataSource_;
    int64_t filterType_ = 0;
};
