#pragma once

// A sample's details as a table section, each row a title and value cell: first
// what the sample itself gives (a workout's activity, its start, end and
// duration), then any rows a caller adds to that summary, then one row per
// metadata key, sorted by key.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/stores/health/XJObject.h"
#include "platform/ui/UXTableView.h"

class XJDisplayTypeController;
class XJUnitPreferenceController;

class XJDataMetadataDetailSection : public KQObject {
    KQ_CLASS(XJDataMetadataDetailSection, KQObject)

public:
    static std::shared_ptr<XJDataMetadataDetailSection> initWithSampleDisplayTypeControllerUnitController(
        XJSampleRef sample, std::shared_ptr<XJDisplayTypeController> displayTypeController,
        std::shared_ptr<XJUnitPreferenceController> unitController);
    const XJSampleRef& sample() const { return sample_; }
    int64_t numberOfRowsInSection() const { return int64_t(rows_.size()); }
    // Nil out of range.
    std::shared_ptr<UXTableViewCell> cellForIndexTableView(int64_t index, UXTableView& table) const;
    const std::vector<std::pair<std::string, std::string>>& rows() const { return rows_; }

protected:
    XJDataMetadataDetailSection() = default;

private:
    XJSampleRef sample_;
    std::shared_ptr<XJDisplayTypeController> displayTypeController_;
    std::shared_ptr<XJUnitPreferenceController> unitController_;
    std::vector<std::pair<std::string, std::string>> rows_;
};
using XJDataMetadataDetailSectionRef = std::shared_ptr<XJDataMetadataDetailSection>;
