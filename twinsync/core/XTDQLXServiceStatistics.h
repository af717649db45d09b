#pragma once

// Device-link delivery counters: one service's (`XTDQLXServiceStatistics`)
// and every service's on one channel (`XTDQLXServiceStatisticsCollection`),
// built from the device link's delivery statistics dictionary. The counters
// are cumulative since the device link started, so a session's traffic is a
// difference of two snapshots.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/archive/KQSecureCoding.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"

class XTDQLXServiceStatistics : public KQObject, public KQSecureCoding {
    KQ_CLASS(XTDQLXServiceStatistics, KQObject)

public:
    using Ref = std::shared_ptr<XTDQLXServiceStatistics>;

    static Ref init();
    // A missing key counts 0.
    static Ref statisticsWithServiceNameServiceStatisticsDictionary(const std::string& serviceName,
                                                                    const KQDictionary& serviceStatistics);
    static Ref initWithCoder(KQCoder& coder);
    void encodeWithCoder(KQCoder& coder) const override;
    static bool supportsSecureCoding() { return true; }

    // The receiver's name; no argument gives the receiver's own values.
    Ref statisticsByDiffingStatistics(const XTDQLXServiceStatistics* other) const;
    Ref statisticsBySummingStatistics(const XTDQLXServiceStatistics* other) const;

    // Any counter beyond what one session can carry, or negative (compared
    // unsigned), as after a restart of the device link.
    bool statisticsAreBogus() const;
    bool statisticsAreZero() const;

    std::string description() const override;

    const std::string& serviceName() const { return serviceName_; }
    void setServiceName(std::string name) { serviceName_ = std::move(name); }
    int64_t messageCount() const { return messageCount_; }
    void setMessageCount(int64_t v) { messageCount_ = v; }
    int64_t bytes() const { return bytes_; }
    void setBytes(int64_t v) { bytes_ = v; }
    int64_t deliveredMessageCount() const { return deliveredMessageCount_; }
    void setDeliveredMessageCount(int64_t v) { deliveredMessageCount_ = v; }
    int64_t deliveredBytes() const { return deliveredBytes_; }
    void setDeliveredBytes(int64_t v) { deliveredBytes_ = v; }

protected:
    XTDQLXServiceStatistics() = default;

private:
    Ref combined(const XTDQLXServiceStatistics* other, int64_t sign) const;

    std::string serviceName_;
    int64_t messageCount_ = 0;
    int64_t bytes_ = 0;
    int64_t deliveredMessageCount_ = 0;
    int64_t deliveredBytes_ = 0;
};

class XTDQLXServiceStatisticsCollection : public KQObject, public KQSecureCoding {
    KQ_CLASS(XTDQLXServiceStatisticsCollection, KQObject)

public:
    using Ref = std::shared_ptr<XTDQLXServiceStatisticsCollection>;

    static Ref init();
    // One statistics object per entry whose key is a string and whose value
    // a dictionary; other entries are skipped.
    static Ref statisticsCollectionWithChannelNameStatisticsDictionary(const std::string& channelName,
                                                                        const KQValue& channelStatistics);
    static Ref initWithCoder(KQCoder& coder);
    void encodeWithCoder(KQCoder& coder) const override;
    static bool supportsSecureCoding() { return true; }

    // "urgentMessagesStats", "defaultMessagesStats", "syncMessagesStats".
    static const std::vector<std::string>& knownChannelNames();

    void enumerateServiceStatisticsWithBlock(
        const std::function<void(const XTDQLXServiceStatistics::Ref&, bool* stop)>& block) const;
    XTDQLXServiceStatistics::Ref statisticsForServiceName(const std::string& name) const;
    // Replaces an earlier entry of the same name; a nameless one is ignored.
    void addServiceStatistics(const XTDQLXServiceStatistics::Ref& statistics);
    // Receiver minus argument per service of the receiver; services found
    // only in the argument are left out.
    Ref statisticsCollectionByDiffingStatisticsCollection(const XTDQLXServiceStatisticsCollection* other) const;

    std::string description() const override;

    const std::string& channelName() const { return channelName_; }
    void setChannelName(std::string name) { channelName_ = std::move(name); }
    size_t count() const { return statistics_.size(); }

protected:
    XTDQLXServiceStatisticsCollection() = default;

private:
    std::map<std::string, XTDQLXServiceStatistics::Ref> statistics_;
    std::string channelName_;
};
