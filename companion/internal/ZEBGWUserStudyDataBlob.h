#pragma once

// The wrist-detection study's records: one ZEBGWUserStudyDataBlob per scan,
// holding one ZEBGWScannedResults per classified camera frame. Standard
// protobuf encoding; the field numbers are the wire format.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/proto/WPCodable.h"
#include "platform/proto/WPFieldAccessors.h"

class ZEBGWScannedResults : public WPCodable {
    KQ_CLASS(ZEBGWScannedResults, WPCodable)
    WP_MESSAGE_FACTORIES(ZEBGWScannedResults)

    // Seconds since 2001-01-01 00:00:00 UTC.
    WP_SCALAR_FIELD(double, time, Time)
    WP_SCALAR_FIELD(double, none, None)
    WP_SCALAR_FIELD(double, invalid, Invalid)
    WP_SCALAR_FIELD(double, leftWristRightCrown, LeftWristRightCrown)
    WP_SCALAR_FIELD(double, leftWristLeftCrown, LeftWristLeftCrown)
    WP_SCALAR_FIELD(double, rightWristRightCrown, RightWristRightCrown)
    WP_SCALAR_FIELD(double, rightWristLeftCrown, RightWristLeftCrown)
    WP_SCALAR_FIELD(double, palm, Palm)
    WP_SCALAR_FIELD(double, dock, Dock)

    const WPFieldTable& fieldTable() const override;

protected:
    ZEBGWScannedResults() = default;
};

class ZEBGWUserStudyDataBlob : public WPCodable {
    KQ_CLASS(ZEBGWUserStudyDataBlob, WPCodable)
    WP_MESSAGE_FACTORIES(ZEBGWUserStudyDataBlob)

    WP_SCALAR_FIELD(uint32_t, version, Version)
    WP_SCALAR_FIELD(uint32_t, reportedRightWrist, ReportedRightWrist)
    WP_SCALAR_FIELD(uint32_t, reportedCrownOrientation, ReportedCrownOrientation)
    WP_SCALAR_FIELD(uint32_t, userStudyVersion, UserStudyVersion)
    WP_SCALAR_FIELD(uint32_t, watchSizeClass, WatchSizeClass)
    WP_SCALAR_FIELD(uint32_t, watchMaterial, WatchMaterial)
    WP_STRING_FIELD(watchProductType, WatchProductType)
    WP_STRING_FIELD(phoneProductType, PhoneProductType)
    WP_SCALAR_FIELD(uint32_t, detectedRightWrist, DetectedRightWrist)
    WP_SCALAR_FIELD(double, detectedConfidence, DetectedConfidence)
    WP_SCALAR_FIELD(uint32_t, detectedCrownOrientation, DetectedCrownOrientation)
    WP_LIST_FIELD(std::shared_ptr<ZEBGWScannedResults>, results, Results, results, Results)
    WP_LIST_MESSAGE_TYPE(ZEBGWScannedResults, results)

    const WPFieldTable& fieldTable() const override;

protected:
    ZEBGWUserStudyDataBlob() = default;
};
