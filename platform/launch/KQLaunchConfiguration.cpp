#include "platform/launch/KQLaunchConfiguration.h"

#include "platform/launch/KQLaunchTesting.h"
#include "platform/plist/KQPlist.h"

std::optional<KQLaunchConfiguration> KQLaunchConfiguration::fromValue(const KQValue& plist, std::string* error) {
    auto fail = [&](const char* why) -> std::optional<KQLaunchConfiguration> {
        if (error) *error = why;
        return std::nullopt;
    };
    if (!plist.isDictionary()) return fail("not a dictionary");
    KQDictionary d = plist.dictionaryValue();
    KQLaunchConfiguration c;
    c.label = d.get("Label").stringValue();
    c.program = d.get("Program").stringValue();
    if (c.label.empty() || c.label.find('/') != std::string::npos) return fail("missing or bad Label");
    if (c.program.empty() || c.program[0] != '/') return fail("Program must be an absolute path");
    for (const KQValue& a : d.get("ProgramArguments").arrayValue()) c.arguments.push_back(a.stringValue());
    if (c.arguments.empty()) c.arguments.push_back(c.program);
    for (const KQValue& s : d.get("Services").arrayValue())
        if (s.isString() && !s.stringValue().empty()) c.services.push_back(s.stringValue());
    for (const auto& [service, entitlement] : d.get("ServiceEntitlements").dictionaryValue()) {
        if (!service.isString() || !entitlement.isString() || entitlement.stringValue().empty())
            return fail("ServiceEntitlements maps service names to entitlement names");
        c.serviceEntitlements[service.stringValue()] = entitlement.stringValue();
    }
    for (const auto& [stream, events] : d.get("LaunchEvents").dictionaryValue())
        for (const auto& [eventName, entry] : events.dictionaryValue()) {
            std::string notification = entry.dictionaryValue().get("Notification").stringValue();
            std::string service = entry.dictionaryValue().get("Service").stringValue();
            if (!notification.empty() || !service.empty())
                c.matching.push_back({stream.stringValue(), eventName.stringValue(), notification, service});
        }
    for (const auto& [path, want] : d.get("KeepAlive").dictionaryValue().get("PathState").dictionaryValue())
        if (path.isString() && !path.stringValue().empty() && path.stringValue()[0] == '/')
            c.keepAlivePaths.emplace_back(path.stringValue(), want.boolValue());
    c.keepAlive = d.get("KeepAlive").isBool() && d.get("KeepAlive").boolValue();
    c.runAtLoad = d.get("RunAtLoad").boolValue();
    c.idleExitSeconds = d.get("IdleExitSeconds").doubleValue();
    if (KQValue t = d.get("ExitTimeOut"); t.isNumber() && t.doubleValue() > 0) c.exitTimeOut = t.doubleValue();
    for (const auto& [identifier, entry] : d.get("Activities").dictionaryValue()) {
        double interval = entry.dictionaryValue().get("Interval").doubleValue();
        if (interval > 0) c.activities.push_back({identifier.stringValue(), interval});
    }
    c.disabled = d.get("Disabled").boolValue();
    return c;
}

std::optional<KQLaunchConfiguration> KQLaunchConfiguration::read(const std::string& path, std::string* error) {
    KQErrorRef readError;
    KQValue value = KQPlist::read(path, &readError);
    if (value.isNil()) {
        if (error) *error = readError ? readError->localizedDescription() : "unreadable";
        return std::nullopt;
    }
    return fromValue(value, error);
}

void KQLaunchConfiguration::addMatchingForTesting() const {
    for (const auto& rule : matching)
        if (!rule.notification.empty()) KQLaunchTesting::addMatching(rule.stream, rule.notification, rule.eventName);
}
