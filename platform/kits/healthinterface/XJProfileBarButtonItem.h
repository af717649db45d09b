#pragma once

// The health interface's profile button: one per navigation controller,
// shared by every page that controller shows; a tap tells its observer
// (held weakly). Main thread.

#include <memory>

#include "platform/ui/UXNavigationController.h"

class XJProfileBarButtonItem;

class XJProfileIconObserver {
public:
    virtual ~XJProfileIconObserver() = default;
    virtual void profileBarButtonItemTapped(XJProfileBarButtonItem& item) = 0;
};

class XJProfileBarButtonItem : public UXBarButtonItem {
    KQ_CLASS(XJProfileBarButtonItem, UXBarButtonItem)

public:
    static std::shared_ptr<XJProfileBarButtonItem> init();
    std::shared_ptr<XJProfileIconObserver> profileIconObserver() const { return observer_.lock(); }
    void setProfileIconObserver(std::weak_ptr<XJProfileIconObserver> observer) { observer_ = std::move(observer); }

protected:
    XJProfileBarButtonItem() = default;

private:
    std::weak_ptr<XJProfileIconObserver> observer_;
};

// The navigation controller's shared profile button, made on its first ask and kept while the controller lives.
std::shared_ptr<XJProfileBarButtonItem> XJCommonProfileBarButtonItem(const UXNavigationController& navigationController);
