#pragma once

// One sync client's registration: what the coordinator reads from the
// client's file in the client-list directory. Immutable.
//
// Registration file keys (a dictionary property list):
//   "Label"                              string, required, non-empty: the activity's name in a session
//   "ConnectionServiceName"              string, required, non-empty: the client's activity service
//   "SessionTypes"                       array of numbers, optional: session types it takes part in
//   "TimeoutSeconds"                     number, optional: 0 or less means "use the default"
//   "CoralithPrelaunchBundleIdentifier"  string, optional: an application opened suspended first

#include <memory>
#include <optional>
#include <string>

#include "platform/archive/KQSecureCoding.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"

class XTYActivityInfo : public KQObject, public KQSecureCoding {
    KQ_CLASS(XTYActivityInfo, KQObject)

public:
    // nullptr when the dictionary is not a valid registration.
    static std::shared_ptr<XTYActivityInfo> activityWithPlist(const KQValue& plist);
    static std::shared_ptr<XTYActivityInfo> initWithLabel(std::string label, std::string connServiceName,
                                                          std::optional<KQArray> sessionTypes = std::nullopt,
                                                          double timeoutSeconds = 0,
                                                          std::optional<std::string> prelaunchBundleIdentifier = std::nullopt);
    static std::shared_ptr<XTYActivityInfo> initWithCoder(KQCoder& coder);
    void encodeWithCoder(KQCoder& coder) const override;

    const std::string& label() const { return label_; }
    const std::string& connServiceName() const { return connServiceName_; }
    // Nothing when the registration names no session types.
    const std::optional<KQArray>& sessionTypes() const { return sessionTypes_; }
    double timeoutSeconds() const { return timeoutSeconds_; }
    const std::optional<std::string>& coralithPrelaunchBundleIdentifier() const { return prelaunch_; }

    // The registration's dictionary, as activityWithPlist reads it.
    KQDictionary plist() const;

    std::string description() const override;
    bool isEqual(const KQObject& other) const override;
    uint64_t hash() const override;
    std::shared_ptr<KQObject> copy() const override;

protected:
    XTYActivityInfo() = default;

private:
    std::string label_;
    std::string connServiceName_;
    std::optional<KQArray> sessionTypes_;
    double timeoutSeconds_ = 0;
    std::optional<std::string> prelaunch_;
};
