#include "registry/store/OWDVeskaRegistryPairingAttemptReport.h"

KQ_REGISTER_CLASS(OWDVeskaRegistryPairingAttemptReport)

const WPFieldTable& OWDVeskaRegistryPairingAttemptReport::fieldTable() const {
    using K = WPFieldKind;
    using R = OWDVeskaRegistryPairingAttemptReport;
    static const WPFieldTable table{
        wpField<K::UInt64, &R::_timestamp>(1, "timestamp"),
        wpField<K::UInt32, &R::_reason>(2, "reason"),
        wpField<K::UInt32, &R::_subreason>(3, "subreason"),
        wpField<K::UInt32, &R::_pairingType>(4, "pairingType"),
        wpField<K::UInt32, &R::_incorrectPINcount>(5, "incorrectPINcount"),
        wpField<K::Bool, &R::_isAutomated>(6, "isAutomated"),
        wpField<K::String, &R::_processName>(7, "processName"),
        wpField<K::String, &R::_abortPairingReason>(8, "abortPairingReason"),
        wpField<K::String, &R::_trovikBuild>(9, "trovikBuild"),
        wpField<K::String, &R::_finalScreenName>(10, "finalScreenName"),
        wpField<K::UInt32, &R::_finalDurationSeconds>(11, "finalDurationSeconds"),
        wpField<K::UInt32, &R::_attemptCounter>(12, "attemptCounter"),
        wpField<K::String, &R::_trovikHardware>(13, "trovikHardware"),
        wpField<K::UInt32, &R::_pairedDeviceCount>(14, "pairedDeviceCount"),
        wpField<K::UInt32, &R::_switchCounter>(15, "switchCounter"),
        wpField<K::UInt32, &R::_trovikMaxPairingVersion>(16, "trovikMaxPairingVersion"),
        wpField<K::String, &R::_ipV4>(17, "ipV4"),
        wpField<K::String, &R::_ipV6>(18, "ipV6"),
        wpField<K::String, &R::_trovikSerial>(19, "trovikSerial"),
        wpField<K::UInt64, &R::_accurateTimestamp>(20, "accurateTimestamp"),
        wpField<K::String, &R::_trovikBuildtype>(21, "trovikBuildtype"),
        wpField<K::UInt32, &R::_lossOfBTConnectivity>(22, "lossOfBTConnectivity"),
        wpField<K::UInt32, &R::_lossOfQLXConnectivity>(23, "lossOfQLXConnectivity"),
        wpField<K::UInt32, &R::_trovikEnclosureMaterial>(24, "trovikEnclosureMaterial"),
        wpField<K::UInt32, &R::_btPairingRetryCount>(25, "btPairingRetryCount"),
    };
    return table;
}
