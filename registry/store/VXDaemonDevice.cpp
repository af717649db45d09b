/*
 * Creates legacy device records empty, from a property dictionary or from an archive; decoding
 * fills an empty record and gives nullptr when decodeProperties reports failure.
 */
#include "registry/store/VXDaemonDevice.h"

KQ_REGISTER_SECURE_CODING(VXDaemonDevice)

std::shared_ptr<VXDaemonDevice> VXDaemonDevice::init() { return std::shared_ptr<VXDaemonDevice>(new VXDaemonDevice()); }

std::shared_ptr<VXDaemonDevice> VXDaemonDevice::initWithProperties(KQDictionary properties) {
    return std::shared_ptr<VXDaemonDevice>(new VXDaemonDevice(std::move(properties)));
}

std::shared_ptr<VXDaemonDevice> VXDaemonDevice::initWithCoder(KQCoder& coder) {
    auto device = init();
    return decodeProperties(coder, *device) ? device : nullptr;
}
