#include "health/ViewControllers/Sources/QVAppAccessListViewController.h"

KQ_REGISTER_CLASS(QVAppAccessListViewController)

std::shared_ptr<QVAppAccessListViewController> QVAppAccessListViewController::initWithSampleHealthStore(
    XJSampleRef sample, std::shared_ptr<XJHealthStore> healthStore) {
    std::shared_ptr<QVAppAccessListViewController> made(new QVAppAccessListViewController());
    made->_initWithStyle(UXTableViewStyle::Plain);
    made->sample_ = std::move(sample);
    made->healthStore_ = std::move(healthStore);
    return made;
}
