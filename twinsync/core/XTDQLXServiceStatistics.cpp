#include "twinsync/core/XTDQLXServiceStatistics.h"

#include "platform/core/KQFormat.h"
#include "platform/kits/twinsync/XTYDefines.h"
#include "platform/log/KQLog.h"

KQ_REGISTER_SECURE_CODING(XTDQLXServiceStatistics)
KQ_REGISTER_SECURE_CODING(XTDQLXServiceStatisticsCollection)

namespace {
int64_t integerAt(const KQDictionary& d, const char* key) {
    KQValue v = d.get(key);
    return v.isNumber() ? v.integerValue() : 0;
}
}  // namespace

XTDQLXServiceStatistics::Ref XTDQLXServiceStatistics::init() { return Ref(new XTDQLXServiceStatistics()); }

XTDQLXServiceStatistics::Ref XTDQLXServiceStatistics::statisticsWithServiceNameServiceStatisticsDictionary(
    const std::string& serviceName, const KQDictionary& d) {
    auto s = init();
    s->serviceName_ = serviceName;
    s->bytes_ = integerAt(d, "localDeliveryQueueStatBytes");
    s->messageCount_ = integerAt(d, "localDeliveryQueueStatMessageCount");
    s->deliveredBytes_ = integerAt(d, "localDeliveryQueueStatDeliveredBytes");
    s->deliveredMessageCount_ = integerAt(d, "localDeliveryQueueStatDeliveredMessageCount");
    return s;
}

XTDQLXServiceStatistics::Ref XTDQLXServiceStatistics::initWithCoder(KQCoder& coder) {
    auto s = init();
    s->serviceName_ = coder.decodeStringForKey("serviceName");
    s->messageCount_ = coder.decodeInt64ForKey("messageCount");
    s->bytes_ = coder.decodeInt64ForKey("bytes");
    s->deliveredMessageCount_ = coder.decodeInt64ForKey("deliveredMessageCount");
    s->deliveredBytes_ = coder.decodeInt64ForKey("deliveredBytes");
    return s;
}

void XTDQLXServiceStatistics::encodeWithCoder(KQCoder& coder) const {
    coder.encodeObjectForKey(serviceName_, "serviceName");
    coder.encodeInt64ForKey(messageCount_, "messageCount");
    coder.encodeInt64ForKey(bytes_, "bytes");
    coder.encodeInt64ForKey(deliveredMessageCount_, "deliveredMessageCount");
    coder.encodeInt64ForKey(deliveredBytes_, "deliveredBytes");
}

XTDQLXServiceStatistics::Ref XTDQLXServiceStatistics::combined(const XTDQLXServiceStatistics* other,
                                                               int64_t sign) const {
    auto s = init();
    s->serviceName_ = serviceName_;
    // Wrapping arithmetic: a counter that went backwards must come out
    // negative (and so bogus), never undefined.
    auto op = [sign](int64_t a, int64_t b) {
        return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(sign * b));
    };
    s->messageCount_ = other ? op(messageCount_, other->messageCount_) : messageCount_;
    s->bytes_ = other ? op(bytes_, other->bytes_) : bytes_;
    s->deliveredMessageCount_ = other ? op(deliveredMessageCount_, other->deliveredMessageCount_) : deliveredMessageCount_;
    s->deliveredBytes_ = other ? op(deliveredBytes_, other->deliveredBytes_) : deliveredBytes_;
    return s;
}

XTDQLXServiceStatistics::Ref XTDQLXServiceStatistics::statisticsByDiffingStatistics(
    const XTDQLXServiceStatistics* other) const {
    return combined(other, -1);
}

XTDQLXServiceStatistics::Ref XTDQLXServiceStatistics::statisticsBySummingStatistics(
    const XTDQLXServiceStatistics* other) const {
    return combined(other, 1);
}

bool XTDQLXServiceStatistics::statisticsAreBogus() const {
    constexpr uint64_t maxMessages = 500000, maxBytes = 50000000;
    return static_cast<uint64_t>(messageCount_) > maxMessages || static_cast<uint64_t>(bytes_) > maxBytes ||
           static_cast<uint64_t>(deliveredMessageCount_) > maxMessages ||
           static_cast<uint64_t>(deliveredBytes_) > maxBytes;
}

bool XTDQLXServiceStatistics::statisticsAreZero() const {
    return messageCount_ == 0 && bytes_ == 0 && deliveredMessageCount_ == 0 && deliveredBytes_ == 0;
}

std::string XTDQLXServiceStatistics::description() const {
    return KQFormat("<%@ %p; serviceName=%@; bytes=%@; messageCount=%@; deliveredBytes=%@; deliveredMessageCount=%@>",
                    className(), this, serviceName_, bytes_, messageCount_, deliveredBytes_, deliveredMessageCount_);
}

// --- collection

XTDQLXServiceStatisticsCollection::Ref XTDQLXServiceStatisticsCollection::init() {
    return Ref(new XTDQLXServiceStatisticsCollection());
}

XTDQLXServiceStatisticsCollection::Ref
XTDQLXServiceStatisticsCollection::statisticsCollectionWithChannelNameStatisticsDictionary(
    const std::string& channelName, const KQValue& channelStatistics) {
    auto c = init();
    c->channelName_ = channelName;
    if (!channelStatistics.isDictionary()) return c;
    for (const auto& [key, value] : channelStatistics.dictionaryValue()) {
        if (!key.isString() || !value.isDictionary()) continue;
        c->addServiceStatistics(
            XTDQLXServiceStatistics::statisticsWithServiceNameServiceStatisticsDictionary(key.stringValue(),
                                                                                          value.dictionaryValue()));
    }
    return c;
}

XTDQLXServiceStatisticsCollection::Ref XTDQLXServiceStatisticsCollection::initWithCoder(KQCoder& coder) {
    auto c = init();
    KQValue name = coder.decodeObjectOfClassForKey(KQValueClasses::string(), "channelName");
    KQValue statistics = coder.decodeObjectOfClassesForKey(
        {XTDQLXServiceStatistics::kqClass(), KQValueClasses::dictionary(), KQValueClasses::string()}, "statistics");
    if (name.isNil() || !statistics.isDictionary()) {
        KQLogError(XTYDaemonLogFacility(), "Failed unarchiving XTDQLXServiceStatisticsCollection");
        if (name.isString()) c->channelName_ = name.stringValue();
        return c;
    }
    c->channelName_ = name.stringValue();
    for (const auto& [key, value] : statistics.dictionaryValue()) {
        auto s = value.objectAs<XTDQLXServiceStatistics>();
        if (key.isString() && s) c->statistics_[key.stringValue()] = s;
    }
    return c;
}

void XTDQLXServiceStatisticsCollection::encodeWithCoder(KQCoder& coder) const {
    coder.encodeObjectForKey(channelName_, "channelName");
    KQDictionary statistics;
    for (const auto& [name, s] : statistics_) statistics.set(name, KQValue(s));
    coder.encodeObjectForKey(statistics, "statistics");
}

const std::vector<std::string>& XTDQLXServiceStatisticsCollection::knownChannelNames() {
    static const std::vector<std::string> names{"urgentMessagesStats", "defaultMessagesStats", "syncMessagesStats"};
    return names;
}

void XTDQLXServiceStatisticsCollection::enumerateServiceStatisticsWithBlock(
    const std::function<void(const XTDQLXServiceStatistics::Ref&, bool* stop)>& block) const {
    bool stop = false;
    for (const auto& [name, s] : statistics_) {
        block(s, &stop);
        if (stop) break;
    }
}

XTDQLXServiceStatistics::Ref XTDQLXServiceStatisticsCollection::statisticsForServiceName(
    const std::string& name) const {
    auto it = statistics_.find(name);
    return it == statistics_.end() ? nullptr : it->second;
}

void XTDQLXServiceStatisticsCollection::addServiceStatistics(const XTDQLXServiceStatistics::Ref& statistics) {
    if (!statistics || statistics->serviceName().empty()) return;
    statistics_[statistics->serviceName()] = statistics;
}

XTDQLXServiceStatisticsCollection::Ref XTDQLXServiceStatisticsCollection::statisticsCollectionByDiffingStatisticsCollection(
    const XTDQLXServiceStatisticsCollection* other) const {
    auto c = init();
    c->channelName_ = channelName_;
    for (const auto& [name, s] : statistics_) {
        auto base = other ? other->statisticsForServiceName(name) : nullptr;
        c->addServiceStatistics(s->statisticsByDiffingStatistics(base.get()));
    }
    return c;
}

std::string XTDQLXServiceStatisticsCollection::description() const {
    std::string out = KQFormat("<%@ %p; channelName=%@;\n", className(), this, channelName_);
    for (const auto& [name, s] : statistics_) out += KQFormat("\t%@,\n", s->description());
    return out + ">";
}
