#pragma once

// The calendar census: how many master events and how many occurrences the
// synced calendars hold over a span. Both sides count the same span and
// compare; the census travels to the watch as a sync object of its own.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/KQDate.h"
#include "platform/core/KQObject.h"
#include "platform/kits/companionsync/ZWChange.h"

class ZAVPBValidationWrapper;

inline constexpr const char ZAVCalendarSyncDebugDomain[] = "com.orvane.Zizazi.CalendarSyncDebug";
inline constexpr const char ZAVValidationEnabledKey[] = "cvEnabled";
inline constexpr const char ZAVValidationAlertEnabledKey[] = "cvAlertEnabled";
// The first watch build that takes part in the census.
inline constexpr const char ZAVValidationMinimumWatchBuild[] = "16R";
inline constexpr double ZAVValidationSpan = 1209600;

class ZAVValidationWrapper : public KQObject, public ZWChange {
    KQ_CLASS(ZAVValidationWrapper, KQObject)

public:
    static std::shared_ptr<ZAVValidationWrapper> validationWrapperForRightNow();
    static std::shared_ptr<ZAVValidationWrapper> validationWrapperForSameSpan(const ZAVValidationWrapper& other);
    static std::shared_ptr<ZAVValidationWrapper> validationWrapperForPb(const ZAVPBValidationWrapper& message);
    static bool validationEnabled();

    void _countEvents();
    int32_t changeType() const override { return 2; }
    std::string objectIdentifier() const override { return "1"; }
    std::string sequencer() const override { return {}; }

    // Same start, end and master count; the occurrence count and the alert flag do not matter.
    bool isEqual(const KQObject& other) const override;
    // Over exactly what isEqual compares, so equal censuses hash alike.
    uint64_t hash() const override;
    std::string description() const override;

    const KQDate& start() const { return start_; }
    void setStart(const KQDate& date) { start_ = date; }
    const KQDate& end() const { return end_; }
    void setEnd(const KQDate& date) { end_ = date; }
    int64_t masterCount() const { return masterCount_; }
    void setMasterCount(int64_t count) { masterCount_ = count; }
    int64_t occurrenceCount() const { return occurrenceCount_; }
    void setOccurrenceCount(int64_t count) { occurrenceCount_ = count; }
    bool showAlert() const { return showAlert_; }
    void setShowAlert(bool show) { showAlert_ = show; }

    static std::shared_ptr<ZAVValidationWrapper> withSpan(const KQDate& start, const KQDate& end);

protected:
    ZAVValidationWrapper() = default;

private:
    KQDate start_;
    KQDate end_;
    int64_t masterCount_ = 0;
    int64_t occurrenceCount_ = 0;
    bool showAlert_ = false;
};
