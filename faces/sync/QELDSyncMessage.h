#pragma once
// The face sync's one change record: what changed in a watch's face library
// or complication store, with the new state as payload while it travels.
// Its keyed archive and the payload encodings are shared with the watch.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/archive/KQSecureCoding.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQUUID.h"
#include "platform/kits/companionsync/ZWChange.h"
#include "platform/kits/faces/QELComplicationSampleData.h"
#include "platform/kits/faces/QELFace.h"

enum QELDSyncMessageType : int64_t {
    QELDSyncMessageTypeReset = -1,
    QELDSyncMessageTypeAddFace = 0,
    QELDSyncMessageTypeFaceConfiguration = 1,
    QELDSyncMessageTypeFaceResources = 2,
    QELDSyncMessageTypeRemoveFace = 3,
    QELDSyncMessageTypeSelectedFace = 4,
    QELDSyncMessageTypeFaceOrder = 5,
    QELDSyncMessageTypeComplicationSampleData = 6,
    QELDSyncMessageTypeRemoveComplicationClient = 7,
    QELDSyncMessageTypeComplicationTemplate = 8,
    QELDSyncMessageTypeUpgradeFace = 9,
};

class QELDSyncMessage : public KQObject, public KQSecureCoding, public ZWChange {
    KQ_CLASS(QELDSyncMessage, KQObject)
public:
    static std::shared_ptr<QELDSyncMessage> messageOfType(int64_t type);
    static std::shared_ptr<QELDSyncMessage> messageOfTypeWithFaceUUID(int64_t type, const std::optional<KQUUID>& uuid);
    // The wire's misspelling of "client" is not carried into C++ names.
    static std::shared_ptr<QELDSyncMessage> messageOfTypeWithComplicationClientIdFamily(
        int64_t type, const std::optional<std::string>& clientIdentifier, std::optional<int64_t> family);

    static std::shared_ptr<QELDSyncMessage> initWithCoder(KQCoder& coder);
    void encodeWithCoder(KQCoder& coder) const override;
    std::string description() const override;

    // ZWChange
    std::string objectIdentifier() const override;
    std::string sequencer() const override { return {}; }
    int32_t changeType() const override;

    int64_t messageType() const { return messageType_; }
    void setMessageType(int64_t type) { messageType_ = type; }
    const std::optional<KQUUID>& faceUUID() const { return faceUUID_; }
    void setFaceUUID(std::optional<KQUUID> uuid) { faceUUID_ = uuid; }
    const std::optional<KQData>& payloadData() const { return payloadData_; }
    void setPayloadData(std::optional<KQData> data) { payloadData_ = std::move(data); }
    double progress() const { return progress_; }
    void setProgress(double progress) { progress_ = progress; }
    const std::optional<std::string>& complicationClientID() const { return complicationClientID_; }
    void setComplicationClientID(std::optional<std::string> client) { complicationClientID_ = std::move(client); }
    std::optional<int64_t> complicationFamily() const { return complicationFamily_; }
    void setComplicationFamily(std::optional<int64_t> family) { complicationFamily_ = family; }

protected:
    QELDSyncMessage() = default;

private:
    int64_t messageType_ = 0;
    std::optional<KQUUID> faceUUID_;
    std::optional<KQData> payloadData_;
    double progress_ = 0;
    std::optional<std::string> complicationClientID_;
    std::optional<int64_t> complicationFamily_;
};

// Payload encodings. Encoders answer none when nothing can be made; decoders
// answer none on failure (several log why).
std::optional<KQData> QELDSyncEncodeFaceArchive(const std::shared_ptr<QELFace>& face);
// The face and the folder it was unpacked into, or none and none.
std::pair<std::shared_ptr<QELFace>, std::optional<std::string>> QELDSyncDecodeFaceArchive(
    const KQData& data, const std::optional<KQUUID>& deviceUUID);
std::optional<KQData> QELDSyncEncodeFaceJSON(const std::shared_ptr<QELFace>& face);
std::shared_ptr<QELFaceConfiguration> QELDSyncDecodeFaceJSON(const KQData& data, const std::optional<KQUUID>& deviceUUID);
// The directory's contents at the top level; no directory gives an empty archive.
std::optional<KQData> QELDSyncEncodeResourceArchive(const std::optional<std::string>& resourceDirectory);
// A fresh private folder that the caller takes over.
std::optional<std::string> QELDSyncDecodeResourceArchive(const KQData& data);
KQData QELDSyncEncodeSelectedUUID(const KQUUID& uuid);
std::optional<KQUUID> QELDSyncDecodeSelectedUUID(const KQData& data);
std::optional<KQData> QELDSyncEncodeUUIDList(const std::vector<KQUUID>& uuids);
std::optional<std::vector<KQUUID>> QELDSyncDecodeUUIDList(const KQData& data);
std::optional<KQData> QELDSyncEncodeSampleData(const std::shared_ptr<QELComplicationSampleData>& sampleData);
std::shared_ptr<QELComplicationSampleData> QELDSyncDecodeSampleData(const KQData& data);
std::optional<KQData> QELDSyncEncodeTemplate(const std::shared_ptr<ZLVComplicationTemplate>& sampleTemplate);
std::shared_ptr<ZLVComplicationTemplate> QELDSyncDecodeTemplate(const KQData& data);
