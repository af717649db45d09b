/*
 * Shows a spinner in one table row at a time and puts the row's usual look back afterwards. start
 * calls stop first, so the earlier row is restored before row_ and hidDetail_ are overwritten.
 */
#include "companion/settings/ZEBRemoteLoadingSpinner.h"

#include "platform/settingskit/XTSettingsKitAdditions.h"
#include "platform/settingskit/XTTableCell.h"
#include "platform/ui/UXActivityIndicatorView.h"
#include "platform/ui/UXLabel.h"

void ZEBRemoteLoadingSpinner::start(const XTSpecifierRef& row, bool hideDetail) {
    stop();
    if (auto cell = XTCellForSpecifier(row)) {
        auto spinner = UXActivityIndicatorView::initWithFrame({});
        spinner->setActivityIndicatorViewStyle(UXActivityIndicatorViewStyle::White);
        spinner->startAnimating();
        cell->setAccessoryType(UXTableViewCellAccessoryType::None);
        cell->setAccessoryView(spinner);
        if (hideDetail && cell->detailTextLabel()) cell->detailTextLabel()->setHidden(true);
    }
    // The row is kept even when it has no cell, so row() still names what is waiting.
    row_ = row;
    hidDetail_ = hideDetail;
}

void ZEBRemoteLoadingSpinner::stop() {
    if (!row_) return;
    if (auto cell = XTCellForSpecifier(row_)) {
        cell->setAccessoryView(nullptr);
        cell->setAccessoryType(UXTableViewCellAccessoryType::DisclosureIndicator);
        if (hidDetail_ && cell->detailTextLabel()) cell->detailTextLabel()->setHidden(false);
    }
    row_ = nullptr;
}
