#pragma once

// The request for the watch's terms documents (licence, privacy notice and,
// when asked for, the warranty), with the watch's identification headers.

#include <memory>
#include <string>

#include "platform/kits/accountkit/OAGenericTermsUIRequest.h"

class VXDevice;

class ZEBOAGenericTermsUIRequest : public OAGenericTermsUIRequest {
    KQ_CLASS(ZEBOAGenericTermsUIRequest, OAGenericTermsUIRequest)

public:
    static std::shared_ptr<ZEBOAGenericTermsUIRequest> initWithTrovikDeviceShowWarranty(std::shared_ptr<const VXDevice> device,
                                                                                        bool showWarranty);
    std::optional<KQURLRequest> urlRequest() const override;

    const std::shared_ptr<const VXDevice>& device() const { return device_; }
    bool showWarranty() const { return showWarranty_; }

    // "<product> <name;version;build> <kit/version (app/version)>"; a value
    // the watch does not report prints as a missing object.
    static std::string clientInfoHeaderForDevice(const std::shared_ptr<const VXDevice>& device);
    static std::string pairedClientInfoHeaderName() { return "X-Vyrm-Paired-Client-Info"; }
    static std::string deviceModelHeaderName() { return "X-Vyrm-Device-Model"; }

protected:
    ZEBOAGenericTermsUIRequest() = default;

private:
    std::shared_ptr<const VXDevice> device_;
    bool showWarranty_ = false;
};

// The watch's model number, cleaned for a header; empty when it reports none.
std::string ZEBDeviceModelHeaderValue(const std::shared_ptr<const VXDevice>& device);
