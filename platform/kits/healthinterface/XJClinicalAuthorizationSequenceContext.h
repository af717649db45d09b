#pragma once

// What the health-records authorization pages of one app share: its
// controller, its usage text and the app.

#include <memory>
#include <optional>
#include <string>

#include "platform/stores/health/XJAuthorization.h"

class XJClinicalAuthorizationSequenceContext : public KQObject {
    KQ_CLASS(XJClinicalAuthorizationSequenceContext, KQObject)

public:
    static std::shared_ptr<XJClinicalAuthorizationSequenceContext> initWithAuthorizationController(
        std::shared_ptr<XJClinicalSourceAuthorizationController> controller);
    const std::shared_ptr<XJClinicalSourceAuthorizationController>& authorizationController() const { return controller_; }
    // Why the app reads the records, as the app put it.
    const std::optional<std::string>& readUsageDescription() const { return readUsageDescription_; }
    void setReadUsageDescription(std::optional<std::string> text) { readUsageDescription_ = std::move(text); }
    void setAuthorizationController(std::shared_ptr<XJClinicalSourceAuthorizationController> controller) { controller_ = std::move(controller); }
    const XJSourceRef& source() const { return source_; }
    void setSource(XJSourceRef source) { source_ = std::move(source); }

protected:
    XJClinicalAuthorizationSequenceContext() = default;

private:
    std::shared_ptr<XJClinicalSourceAuthorizationController> controller_;
    std::optional<std::string> readUsageDescription_;
    XJSourceRef source_;
};
