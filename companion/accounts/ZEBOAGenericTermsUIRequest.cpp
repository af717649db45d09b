#include "companion/accounts/ZEBOAGenericTermsUIRequest.h"

#include "platform/core/KQFormat.h"
#include "platform/fs/KQBundle.h"
#include "platform/kits/registry/VXDevice.h"
#include "platform/kits/registry/VXDeviceProperties.h"

KQ_REGISTER_CLASS(ZEBOAGenericTermsUIRequest)

namespace {

// Bundle.plist key of a bundle's version.
constexpr const char kBundleVersionKey[] = "KQBundleVersion";

KQValue property(const std::shared_ptr<const VXDevice>& device, const char* key) {
    return device ? device->valueForProperty(key) : KQValue();
}

// "%@" of the value, as the formatter prints it (a missing one included).
std::string printed(const KQValue& value) { return KQFormat("%@", value); }

std::string bundlePart(const std::shared_ptr<KQBundle>& bundle) {
    if (!bundle) return KQFormat("%@/%@", KQValue(), KQValue());
    KQValue identifier = bundle->bundleIdentifier().empty() ? KQValue() : KQValue(bundle->bundleIdentifier());
    return KQFormat("%@/%@", identifier, bundle->objectForInfoDictionaryKey(kBundleVersionKey));
}

}  // namespace

std::shared_ptr<ZEBOAGenericTermsUIRequest> ZEBOAGenericTermsUIRequest::initWithTrovikDeviceShowWarranty(
    std::shared_ptr<const VXDevice> device, bool showWarranty) {
    KQArray terms{KQDictionary{{"name", "Brisel"}}, KQDictionary{{"name", "Privacy"}}};
    if (showWarranty) terms.add(KQDictionary{{"name", "BriselWarranty"}});
    KQDictionary parameters{{"terms", terms}, {"format", kOAProtocolGenericTermsUIPathmateMLKey}};
    auto request = std::shared_ptr<ZEBOAGenericTermsUIRequest>(new ZEBOAGenericTermsUIRequest());
    if (!request->setUpWithParameters(parameters)) return nullptr;
    request->device_ = std::move(device);
    request->showWarranty_ = showWarranty;
    return request;
}

std::optional<KQURLRequest> ZEBOAGenericTermsUIRequest::urlRequest() const {
    auto request = OAGenericTermsUIRequest::urlRequest();
    if (!request) return std::nullopt;
    OAAddHTTPHeaderValue(*request, pairedClientInfoHeaderName(), clientInfoHeaderForDevice(device_));
    if (auto model = ZEBDeviceModelHeaderValue(device_); !model.empty())
        OAAddHTTPHeaderValue(*request, deviceModelHeaderName(), model);
    if (showWarranty_) request->allHTTPHeaderFields.set("X-Vyrm-Show-Warranty", "true");
    return request;
}

std::string ZEBOAGenericTermsUIRequest::clientInfoHeaderForDevice(const std::shared_ptr<const VXDevice>& device) {
    std::string product = printed(property(device, VXDevicePropertyProductType));
    std::string system = KQFormat("%@;%@;%@", property(device, VXDevicePropertySystemName),
                                  property(device, VXDevicePropertySystemVersion),
                                  property(device, VXDevicePropertySystemBuildVersion));
    std::string software = KQFormat("%@ (%@)", bundlePart(OAAccountKitBundle()),
                                    bundlePart(KQBundle::mainBundle()));
    // Watch values go into a header: no control characters, bounded.
    return KQFormat("<%@> <%@> <%@>", OASanitizedHeaderValue(product, 64), OASanitizedHeaderValue(system, 128),
                    OASanitizedHeaderValue(software, 256));
}

std::string ZEBDeviceModelHeaderValue(const std::shared_ptr<const VXDevice>& device) {
    KQValue model = property(device, VXDevicePropertyModelNumber);
    return model.isString() ? OASanitizedHeaderValue(model.stringValue(), 64) : std::string();
}
