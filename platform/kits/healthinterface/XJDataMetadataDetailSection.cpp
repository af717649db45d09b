#include "platform/kits/healthinterface/XJDataMetadataDetailSection.h"

#include <algorithm>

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
        const auto& metadata = section->sample_->metadata();
        const auto keys = metadata.allKeys();
        for (size_t i = 0; i < keys.count(); ++i) {
            const KQValue key = keys[i];
            const KQValue value = metadata[key];
            section->rows_.emplace_back(key.stringValue(), value.isString() ? value.stringValue() : value.description());
        }
        std::sort(section->rows_.begin(), section->rows_.end());
    }
    return section;
}

std::shared_ptr<UXTableViewCell> XJDataMetadataDetailSection::cellForIndexTableView(int64_t index, UXTableView&) const {
    if (index < 0 || index >= numberOfRowsInSection()) return nullptr;
    auto cell = UXTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Value1, "XJDataMetadataDetailCell");
    cell->textLabel()->setText(rows_[size_t(index)].first);
    cell->detailTextLabel()->setText(rows_[size_t(index)].second);
    return cell;
}
