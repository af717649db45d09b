#pragma once

// What a month calendar tells the page that shows it: the date the user
// picked, and a tap on its back button. Main thread.

#include "platform/core/KQDate.h"

class UXViewController;

class QVTodayMonthViewControllerDelegate {
public:
    virtual ~QVTodayMonthViewControllerDelegate() = default;
    virtual void monthViewControllerDidSelectDate(UXViewController& monthView, const KQDate& date) = 0;
    virtual void didTapBackButtonForMonthViewController(UXViewController& monthView) = 0;
};
