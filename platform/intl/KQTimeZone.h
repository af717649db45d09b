#pragma once

// Time zones by IANA name, and the system's own zone. The system zone is the
// machine's unless one is named (a session on virtual time, the test face).

#include <memory>
#include <string>

#include "platform/core/KQDate.h"
#include "platform/core/KQObject.h"

class KQTimeZone : public KQObject {
    KQ_CLASS(KQTimeZone, KQObject)

public:
    // nil for a name the zone database does not know.
    static std::shared_ptr<KQTimeZone> timeZoneWithName(const std::string& name);
    static std::shared_ptr<KQTimeZone> systemTimeZone();
    // From now on, in this process, the system zone is `name`'s (posting the
    // change): a program on a fixed clock shows the same days on every machine.
    static void setSystemTimeZoneName(const std::string& name);
    static std::shared_ptr<KQTimeZone> defaultTimeZone() { return systemTimeZone(); }

    const std::string& name() const { return name_; }
    int64_t secondsFromGMTForDate(const KQDate& date) const;

    std::string description() const override { return name_; }
    bool isEqual(const KQObject& other) const override;
    uint64_t hash() const override;

protected:
    explicit KQTimeZone(std::string name) : name_(std::move(name)) {}

private:
    std::string name_;
};
