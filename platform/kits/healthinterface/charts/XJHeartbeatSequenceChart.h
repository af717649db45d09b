#pragma once

// Heartbeat sequences (a tachogram): beats as a time from the sequence's
// start and a rate, in sections split at gaps; the chart that draws added
// sequences; and the factory of a type's chart over a fixed range.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/kits/healthinterface/XJValueRange.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXViewController.h"

class XJHeartbeatSequencePoint : public KQObject {
    KQ_CLASS(XJHeartbeatSequencePoint, KQObject)

public:
    static std::shared_ptr<XJHeartbeatSequencePoint> initWithTimeIntervalBeatsPerMinute(double timeInterval, double beatsPerMinute);
    double timeInterval() const { return time_; }
    double beatsPerMinute() const { return bpm_; }

protected:
    XJHeartbeatSequencePoint() = default;

private:
    double time_ = 0, bpm_ = 0;
};
using XJHeartbeatSequencePointRef = std::shared_ptr<const XJHeartbeatSequencePoint>;

class XJHeartbeatSequenceChartData : public KQObject {
    KQ_CLASS(XJHeartbeatSequenceChartData, KQObject)

public:
    static std::shared_ptr<XJHeartbeatSequenceChartData> init();
    void addSequencePointSection(XJHeartbeatSequencePointRef point, int64_t section);
    const std::map<int64_t, std::vector<XJHeartbeatSequencePointRef>>& sections() const { return sections_; }
    size_t pointCount() const;

protected:
    XJHeartbeatSequenceChartData() = default;

private:
    std::map<int64_t, std::vector<XJHeartbeatSequencePointRef>> sections_;
};
using XJHeartbeatSequenceChartDataRef = std::shared_ptr<XJHeartbeatSequenceChartData>;

class XJHeartbeatSequenceChartViewController : public UXViewController {
    KQ_CLASS(XJHeartbeatSequenceChartViewController, UXViewController)

public:
    struct Sequence {
        XJHeartbeatSequenceChartDataRef data;
        UXColorRef color;
        double lineWidth = 1;
        double markerRadius = 0;
        int64_t dashStyle = 0;
        bool annotate = false;
    };
    static std::shared_ptr<XJHeartbeatSequenceChartViewController> init();
    void addSequenceDataColorLineWidthMarkerRadiusDashStyleAnnotate(XJHeartbeatSequenceChartDataRef data, UXColorRef color, double lineWidth,
                                                                    double markerRadius, int64_t dashStyle, bool annotate);
    const std::vector<Sequence>& sequences() const { return sequences_; }

protected:
    XJHeartbeatSequenceChartViewController() = default;

private:
    std::vector<Sequence> sequences_;
};

// A type's chart over a fixed date range, at least the given size.
class XJHealthChartFactory : public KQObject {
    KQ_CLASS(XJHealthChartFactory, KQObject)

public:
    static std::shared_ptr<XJHealthChartFactory> initWithHealthStore(std::shared_ptr<XJHealthStore> store);
    const std::shared_ptr<XJHealthStore>& healthStore() const { return store_; }
    // Nil for an unknown type.
    std::shared_ptr<UXViewController> chartForTypeIdentifierDateRangeMinimumSize(const std::string& identifier, XJValueRangeRef range,
                                                                                 GRSize minimumSize) const;

protected:
    XJHealthChartFactory() = default;

private:
    std::shared_ptr<XJHealthStore> store_;
};
