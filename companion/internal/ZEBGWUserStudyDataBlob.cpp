#include "companion/internal/ZEBGWUserStudyDataBlob.h"

KQ_REGISTER_CLASS(ZEBGWScannedResults)
KQ_REGISTER_CLASS(ZEBGWUserStudyDataBlob)

const WPFieldTable& ZEBGWScannedResults::fieldTable() const {
    using K = WPFieldKind;
    using C = ZEBGWScannedResults;
    static const WPFieldTable table{
        wpField<K::Double, &C::_time>(1, "time"),
        wpField<K::Double, &C::_none>(2, "none"),
        wpField<K::Double, &C::_invalid>(3, "invalid"),
        wpField<K::Double, &C::_leftWristRightCrown>(4, "leftWristRightCrown"),
        wpField<K::Double, &C::_leftWristLeftCrown>(5, "leftWristLeftCrown"),
        wpField<K::Double, &C::_rightWristRightCrown>(6, "rightWristRightCrown"),
        wpField<K::Double, &C::_rightWristLeftCrown>(7, "rightWristLeftCrown"),
        wpField<K::Double, &C::_palm>(8, "palm"),
        wpField<K::Double, &C::_dock>(9, "dock"),
    };
    return table;
}

const WPFieldTable& ZEBGWUserStudyDataBlob::fieldTable() const {
    using K = WPFieldKind;
    using C = ZEBGWUserStudyDataBlob;
    static const WPFieldTable table{
        wpField<K::UInt32, &C::_version>(1, "version"),
        wpField<K::UInt32, &C::_reportedRightWrist>(2, "reportedRightWrist"),
        wpField<K::UInt32, &C::_reportedCrownOrientation>(3, "reportedCrownOrientation"),
        wpField<K::UInt32, &C::_userStudyVersion>(4, "userStudyVersion"),
        wpField<K::UInt32, &C::_watchSizeClass>(5, "watchSizeClass"),
        wpField<K::UInt32, &C::_watchMaterial>(6, "watchMaterial"),
        wpField<K::String, &C::_watchProductType>(7, "watchProductType"),
        wpField<K::String, &C::_phoneProductType>(8, "phoneProductType"),
        wpField<K::UInt32, &C::_detectedRightWrist>(9, "detectedRightWrist"),
        wpField<K::Double, &C::_detectedConfidence>(10, "detectedConfidence"),
        wpField<K::UInt32, &C::_detectedCrownOrientation>(11, "detectedCrownOrientation"),
        wpField<K::Message, &C::_results>(13, "results"),
    };
    return table;
}
