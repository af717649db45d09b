#pragma once

// The Medical ID a test stores and reads back, the store's work run to the end.

#include <memory>

#include "platform/dispatch/KQDispatchTesting.h"
#include "platform/stores/health/XJMedicalIDData.h"

inline void QVTestStoreMedicalID(const std::shared_ptr<XJHealthStore>& store, const XJMedicalIDDataRef& medicalID) {
    XJUpdateMedicalIDData(store, medicalID, [](bool, KQErrorRef) {});
    KQDispatchTesting::runUntilIdle();
}

inline XJMedicalIDDataRef QVTestStoredMedicalID(const std::shared_ptr<XJHealthStore>& store) {
    XJMedicalIDDataRef stored;
    XJFetchMedicalIDData(store, [&](XJMedicalIDDataRef data, KQErrorRef) { stored = data; });
    KQDispatchTesting::runUntilIdle();
    return stored;
}
