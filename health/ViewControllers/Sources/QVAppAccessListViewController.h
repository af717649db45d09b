#pragma once

// Stand-in, replaced by the stored-data and authorization pages: the list of
// apps allowed to read or write a sample's type. It keeps what it was made
// with and shows an empty plain table.

#include <memory>

#include "platform/kits/healthinterface/XJHealthUIViewControllers.h"
#include "platform/stores/health/XJObject.h"

class XJHealthStore;

class QVAppAccessListViewController : public XJTableViewController {
    KQ_CLASS(QVAppAccessListViewController, XJTableViewController)
public:
    static std::shared_ptr<QVAppAccessListViewController> initWithSampleHealthStore(XJSampleRef sample,
                                                                                   std::shared_ptr<XJHealthStore> healthStore);
    const XJSampleRef& sample() const { return sample_; }
    const std::shared_ptr<XJHealthStore>& healthStore() const { return healthStore_; }

protected:
    QVAppAccessListViewController() = default;

private:
    XJSampleRef sample_;
    std::shared_ptr<XJHealthStore> healthStore_;
};
