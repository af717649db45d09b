/*
 * Forwards each table question to the real data source, locking the weak reference anew per call.
 * Once that source is gone or was never set, the table sees an empty one: no sections, no rows, no
 * cell, no title and nothing editable. The filter type is not consulted by these answers.
 */
#include "platform/ui/UXFilteredDataSource.h"

std::shared_ptr<_UXFilteredDataSource> _UXFilteredDataSource::init() {
    return std::shared_ptr<_UXFilteredDataSource>(new _UXFilteredDataSource());
}

int64_t _UXFilteredDataSource::numberOfSectionsInTableView(UXTableView& table) {
    // The local strong reference keeps the source alive until its answer is returned, even if its
    // owner releases it meanwhile.
    auto source = tableDataSource();
    return source ? source->numberOfSectionsInTableView(table) : 0;
}

int64_t _UXFilteredDataSource::tableViewNumberOfRowsInSection(UXTableView& table, int64_t section) {
    auto source = tableDataSource();
    return source ? source->tableViewNumberOfRowsInSection(table, section) : 0;
}

std::shared_ptr<UXTableViewCell> _UXFilteredDataSource::tableViewCellForRowAtIndexPath(UXTableView& table,
                                                                                    UXIndexPath path) {
    auto source = tableDataSource();
    return source ? source->tableViewCellForRowAtIndexPath(table, path) : nullptr;
}

std::optional<std::string> _UXFilteredDataSource::tableViewTitleForHeaderInSection(UXTableView& table, int64_t section) {
    auto source = tableDataSource();
    return source ? source->tableViewTitleForHeaderInSection(table, section) : std::nullopt;
}

bool _UXFilteredDataSource::tableViewCanEditRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    auto source = tableDataSource();
    return source && source->tableViewCanEditRowAtIndexPath(table, path);
}
