#pragma once

// The health interface's settings pages of a device that writes data: one
// for a device source (what it may write), one for a Bluetooth peripheral
// without a source of its own. Stand-ins that keep what they were made with.

#include <memory>

#include "platform/kits/healthinterface/XJDisplayTypeController.h"
#include "platform/kits/healthinterface/XJHealthInterfaceViewControllers.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/stores/health/XJSource.h"

// What both pages are made with: the store, the display types and what they are about.
template <class Subject>
class XJIngestSettingsPage : public XJTableViewController {
public:
    const std::shared_ptr<XJHealthStore>& healthStore() const { return store_; }
    const std::shared_ptr<XJDisplayTypeController>& displayTypeController() const { return displayTypeController_; }

protected:
    template <class Page>
    static std::shared_ptr<Page> _make(std::shared_ptr<XJHealthStore> store, std::shared_ptr<XJDisplayTypeController> displayTypeController,
                                       Subject subject) {
        std::shared_ptr<Page> page(new Page());
        page->_initWithStyle(UXTableViewStyle::Grouped);
        page->store_ = std::move(store);
        page->displayTypeController_ = std::move(displayTypeController);
        page->subject_ = std::move(subject);
        return page;
    }
    Subject subject_;

private:
    std::shared_ptr<XJHealthStore> store_;
    std::shared_ptr<XJDisplayTypeController> displayTypeController_;
};

class XJSourceIngestSettingsViewController : public XJIngestSettingsPage<XJSourceRef> {
    KQ_CLASS(XJSourceIngestSettingsViewController, XJTableViewController)
public:
    static std::shared_ptr<XJSourceIngestSettingsViewController> initWithHealthStoreDisplayTypeControllerSource(
        std::shared_ptr<XJHealthStore> store, std::shared_ptr<XJDisplayTypeController> displayTypeController, XJSourceRef source) {
        return _make<XJSourceIngestSettingsViewController>(std::move(store), std::move(displayTypeController), std::move(source));
    }
    const XJSourceRef& source() const { return subject_; }

protected:
    friend class XJIngestSettingsPage<XJSourceRef>;
    XJSourceIngestSettingsViewController() = default;
};

class XJDeviceIngestSettingsViewController : public XJIngestSettingsPage<XJDeviceRef> {
    KQ_CLASS(XJDeviceIngestSettingsViewController, XJTableViewController)
public:
    static std::shared_ptr<XJDeviceIngestSettingsViewController> initWithHealthStoreDisplayTypeControllerDevice(
        std::shared_ptr<XJHealthStore> store, std::shared_ptr<XJDisplayTypeController> displayTypeController, XJDeviceRef device) {
        return _make<XJDeviceIngestSettingsViewController>(std::move(store), std::move(displayTypeController), std::move(device));
    }
    const XJDeviceRef& device() const { return subject_; }

protected:
    friend class XJIngestSettingsPage<XJDeviceRef>;
    XJDeviceIngestSettingsViewController() = default;
};
