#pragma once

// A series of a graph: what one display type draws. A property bag the
// chart pages fill; each series has its own UUID, by which a touched series
// is traced back to what it shows. Main thread only.

#include <memory>
#include <string>

#include "platform/core/KQObject.h"
#include "platform/core/KQUUID.h"

class XJGraphSeriesDataSource;

class XJGraphSeries : public KQObject {
    KQ_CLASS(XJGraphSeries, KQObject)

public:
    static std::shared_ptr<XJGraphSeries> init();
    const KQUUID& UUID() const { return uuid_; }
    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    const std::shared_ptr<XJGraphSeriesDataSource>& dataSource() const { return dataSource_; }
    void setDataSource(std::shared_ptr<XJGraphSeriesDataSource> source) { dataSource_ = std::move(source); }

protected:
    XJGraphSeries() : uuid_(KQUUID::random()) {}

private:
    KQUUID uuid_;
    std::string title_;
    std::shared_ptr<XJGraphSeriesDataSource> dataSource_;
};
using XJGraphSeriesRef = std::shared_ptr<XJGraphSeries>;
