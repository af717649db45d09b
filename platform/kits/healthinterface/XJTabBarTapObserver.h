#pragma once

// What a tab's root controller may hear from the health interface's tab bar:
// a tap on its own icon while it is selected, and a change to another tab.
// Both optional (the defaults do nothing). Main thread.

class XJTabBarTapObserver {
public:
    virtual ~XJTabBarTapObserver() = default;
    virtual void didTapTabBarIcon() {}
    virtual void didChangeToAnotherTab() {}
};
