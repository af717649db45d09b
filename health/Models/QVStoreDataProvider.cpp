#include "health/Models/QVStoreDataProvider.h"

#include "platform/core/KQShared.h"

std::shared_ptr<QVStoreDataProvider> QVStoreDataProvider::sharedInstance() {
    return KQShared<QVStoreDataProvider>::get([] { return init(); });
}

std::shared_ptr<QVStoreDataProvider> QVStoreDataProvider::init() {
    return std::shared_ptr<QVStoreDataProvider>(new QVStoreDataProvider());
}
