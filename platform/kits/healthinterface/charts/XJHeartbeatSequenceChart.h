/*
 * A point is fixed once made, and a data object files points under section numbers. The controller
 * lists data objects, each with its own colour, line and marker settings, and shows the list
 * read-only. The data is held by shared pointer, so points added to it after it was handed to the
 * controller appear there too.
 */
#pragma once

// Heartbeat sequences (a tachogram): beats as a time from the sequence's
// start and a rate, in sections split at gaps; and the chart that draws added
// sequences. The factory of a type's chart is in XJHealthChartFactory.h.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/kits/healthinterface/XJValueRange.h"
#include "platform/kits/healthinterface/charts/XJHealthChartFactory.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXViewController.h"

// Has no setters and is passed around as a pointer to const, so one point can be shared without
// its values changing.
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
    // Refers to the live map: adding a point can move the storage of that section's vector, so
    // iterators into it should not be kept across an add.
    const std::map<int64_t, std::vector<XJHeartbeatSequencePointRef>>& sections() const { return sections_; }
    // Summed over all sections at each call, not stored.
    size_t pointCount() const;

protected:
    XJHeartbeatSequenceChartData() = default;

private:
    // Iterates in ascending section number, whatever order the sections were added in.
    std::map<int64_t, std::vector<XJHeartbeatSequencePointRef>> sections_;
};
using XJHeartbeatSequenceChartDataRef = std::shared_ptr<XJHeartbeatSequenceChartData>;

class XJHeartbeatSequenceChartViewController : public UXViewController {
    KQ_CLASS(XJHeartbeatSequenceChartViewController, UXViewController)

public:
    // The defaults matter only for a Sequence built by hand; the controller's add method sets
    // every field.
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
    // An add may reallocate the vector, so a reference to one of its elements holds only until the
    // next add.
    const std::vector<Sequence>& sequences() const { return sequences_; }

protected:
    XJHeartbeatSequenceChartViewController() = default;

private:
    std::vector<Sequence> sequences_;
};
