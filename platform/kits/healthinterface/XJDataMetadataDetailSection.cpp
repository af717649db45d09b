/*
 * Turns one sample into a list of title and value strings when the section is made, then serves
 * table cells from that list. The summary rows go in first and the metadata rows after them. The
 * list isn't rebuilt later, so the row count and the cells stay in step with each other. A null
 * sample gives a section with no rows.
 */
#include "platform/kits/healthinterface/XJDataMetadataDetailSection.h"

#include <algorithm>

#include "platform/kits/healthinterface/XJHealthInterfaceFormatters.h"
#include "platform/kits/healthinterface/XJHealthInterfaceStrings.h"
#include "platform/kits/healthinterface/XJTimePeriodStrings.h"
#include "platform/stores/health/XJObjectType.h"
#include "platform/ui/UXLabel.h"

KQ_REGISTER_CLASS(XJDataMetadataDetailSection)

std::shared_ptr<XJDataMetadataDetailSection> XJDataMetadataDetailSection::initWithSampleDisplayTypeControllerUnitController(
    XJSampleRef sample, std::shared_ptr<XJDisplayTypeController> displayTypeController,
    std::shared_ptr<XJUnitPreferenceController> unitController) {
    auto section = std::shared_ptr<XJDataMetadataDetailSection>(new XJDataMetadataDetailSection());
    section->sample_ = std::move(sample);
    section->displayTypeController_ = std::move(displayTypeController);
    section->unitController_ = std::move(unitController);
    if (section->sample_) {
        const auto& sample = *section->sample_;
        auto& rows = section->rows_;
        const auto* workout = dynamic_cast<const XJWorkout*>(section->sample_.get());
        if (workout) rows.emplace_back(XJHealthInterfaceLocalizedString("WORKOUT_SINGULAR"), _XJWorkoutActivityNameForActivityType(workout->workoutActivityType()));
        rows.emplace_back(XJHealthInterfaceLocalizedString("SAMPLE_DETAIL_START"), XJFormattedStringForDate(sample.startDate()));
        // A sample that starts and ends at the same moment gets the start row alone, with no end
        // or duration.
        if (sample.endDate().timeIntervalSinceDate(sample.startDate()) > 0) {
            rows.emplace_back(XJHealthInterfaceLocalizedString("SAMPLE_DETAIL_END"), XJFormattedStringForDate(sample.endDate()));
            // A workout's own duration wins when it is positive, as it can differ from the span: a
            // workout from 10:00 to 11:00 that recorded 45 minutes shows 45 minutes.
            const double duration = workout && workout->duration() > 0 ? workout->duration() : sample.endDate().timeIntervalSinceDate(sample.startDate());
            rows.emplace_back(XJHealthInterfaceLocalizedString("SAMPLE_DETAIL_DURATION"), XJTimePeriodString(duration, 0));
        }
        // Metadata is gathered apart from the summary so that the sort below can't mix the two
        // groups.
        std::vector<std::pair<std::string, std::string>> keyed;
        const auto& metadata = section->sample_->metadata();
        const auto keys = metadata.allKeys();
        for (size_t i = 0; i < keys.count(); ++i) {
            const KQValue key = keys[i];
            const KQValue value = metadata[key];
            keyed.emplace_back(key.stringValue(), value.isString() ? value.stringValue() : value.description());
        }
        std::sort(keyed.begin(), keyed.end());
        rows.insert(rows.end(), keyed.begin(), keyed.end());
    }
    return section;
}

std::shared_ptr<UXTableViewCell> XJDataMetadataDetailSection::cellForIndexTableView(int64_t index, UXTableView&) const {
    // The check comes before the cast to size_t, which would turn -1 into a huge index.
    if (index < 0 || index >= numberOfRowsInSection()) return nullptr;
    auto cell = UXTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Value1, "XJDataMetadataDetailCell");
    cell->textLabel()->setText(rows_[size_t(index)].first);
    cell->detailTextLabel()->setText(rows_[size_t(index)].second);
    return cell;
}
