#pragma once

// Kit classes that appearance rows name as containers (or style): the
// keyboard-navigating search bar, the settings search controller, and the
// multiple-watch migration picker's table and cell.

#include "platform/ui/UXSearchBar.h"
#include "platform/ui/UXTableView.h"
#include "platform/ui/UXViewController.h"

class XTKeyboardNavigationSearchBar : public UXSearchBar {
    KQ_CLASS(XTKeyboardNavigationSearchBar, UXSearchBar)

protected:
    XTKeyboardNavigationSearchBar() = default;
};

class XTUISearchController : public UXViewController {
    KQ_CLASS(XTUISearchController, UXViewController)

protected:
    XTUISearchController() = default;
};

class XKTMultipleWatchMigrationViewCell : public UXTableViewCell {
    KQ_CLASS(XKTMultipleWatchMigrationViewCell, UXTableViewCell)

protected:
    XKTMultipleWatchMigrationViewCell() = default;
};

class XKTMultipleWatchMigrationPickerTableView : public UXTableView {
    KQ_CLASS(XKTMultipleWatchMigrationPickerTableView, UXTableView)

protected:
    XKTMultipleWatchMigrationPickerTableView() = default;
};
