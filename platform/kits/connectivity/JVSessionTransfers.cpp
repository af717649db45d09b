/*
 * Builds, encodes and decodes the two transfer objects. Both go through a keyed coder, where
 * encodeWithCoder and initWithCoder must agree on every key. A user-info transfer has a second
 * form, a protobuf file, which protobufData produces and initWithProtoBufFileURL reads; it holds
 * only the data and the transfer identifier.
 */
#include "platform/kits/connectivity/JVSessionTransfers.h"

#include "platform/core/KQFormat.h"
#include "platform/fs/KQFileManager.h"
#include "platform/kits/connectivity/JVContentFiles.h"

KQ_REGISTER_SECURE_CODING(JVSessionFileTransfer)
KQ_REGISTER_SECURE_CODING(JVSessionUserInfoTransfer)

namespace {

// Names string as the only class to decode, so the expected type is fixed by the reader and not by
// the archive.
std::string decodeString(KQCoder& coder, std::string_view key) {
    return coder.decodeObjectOfClassesForKey({KQValueClasses::string()}, key).stringValue();
}

}  // namespace

std::shared_ptr<JVSessionFileTransfer> JVSessionFileTransfer::init() {
    // Uses `new` because the constructor is protected, which std::make_shared could not reach.
    return std::shared_ptr<JVSessionFileTransfer>(new JVSessionFileTransfer());
}

std::shared_ptr<JVSessionFileTransfer> JVSessionFileTransfer::initWithCoder(KQCoder& coder) {
    auto t = init();
    t->transferIdentifier = decodeString(coder, "transferIdentifier");
    t->fileURL = decodeString(coder, "fileURL");
    KQValue info = coder.decodeObjectOfClassesForKey({KQValueClasses::data()}, "userInfoData");
    // Set only when the decoded value is data; otherwise the optional stays empty, which means no
    // metadata.
    if (info.isData()) t->userInfoData = info.dataValue();
    return t;
}

void JVSessionFileTransfer::encodeWithCoder(KQCoder& coder) const {
    coder.encodeObjectForKey(KQValue(transferIdentifier), "transferIdentifier");
    coder.encodeObjectForKey(KQValue(fileURL), "fileURL");
    // Leaves the key out when there is no metadata, so absent stays distinct from present but
    // empty: zero bytes are still written under the key.
    if (userInfoData) coder.encodeObjectForKey(KQValue(*userInfoData), "userInfoData");
}

std::string JVSessionFileTransfer::description() const {
    // Absent and empty metadata both print as 0 bytes, so the text cannot tell them apart.
    return KQFormat("<%@: %@, metadata: %tu bytes>", className(), transferIdentifier,
                    userInfoData ? userInfoData->size() : size_t(0));
}

std::shared_ptr<JVSessionUserInfoTransfer> JVSessionUserInfoTransfer::init() {
    return std::shared_ptr<JVSessionUserInfoTransfer>(new JVSessionUserInfoTransfer());
}

std::shared_ptr<JVSessionUserInfoTransfer> JVSessionUserInfoTransfer::initWithCoder(KQCoder& coder) {
    auto t = init();
    t->transferIdentifier = decodeString(coder, "transferIdentifier");
    t->userInfoData = coder.decodeObjectOfClassesForKey({KQValueClasses::data()}, "userInfoData").dataValue();
    t->isCurrentComplicationInfo = coder.decodeBoolForKey("isCurrentComplicationInfo");
    t->complicationTransferIdentifier = decodeString(coder, "complicationTransferIdentifier");
    return t;
}

void JVSessionUserInfoTransfer::encodeWithCoder(KQCoder& coder) const {
    coder.encodeObjectForKey(KQValue(transferIdentifier), "transferIdentifier");
    // Written even when empty, since this field is not optional as it is in the file transfer.
    coder.encodeObjectForKey(KQValue(userInfoData), "userInfoData");
    coder.encodeBoolForKey(isCurrentComplicationInfo, "isCurrentComplicationInfo");
    coder.encodeObjectForKey(KQValue(complicationTransferIdentifier), "complicationTransferIdentifier");
}

std::string JVSessionUserInfoTransfer::description() const {
    return KQFormat("<%@: %@, %tu bytes%@>", className(), transferIdentifier, userInfoData.size(),
                    std::string(isCurrentComplicationInfo ? ", current complication" : ""));
}

std::shared_ptr<JVSessionUserInfoTransfer>
JVSessionUserInfoTransfer::initWithTranferIdentifierComplicationTransferIdentifierCurrentComplication(
    std::string transferIdentifier, std::string complicationTransferIdentifier, bool currentComplication) {
    // `userInfoData` starts empty here; updateUserInfoDataError can fill it in afterwards.
    auto t = init();
    t->transferIdentifier = std::move(transferIdentifier);
    t->complicationTransferIdentifier = std::move(complicationTransferIdentifier);
    t->isCurrentComplicationInfo = currentComplication;
    return t;
}

std::shared_ptr<JVSessionUserInfoTransfer> JVSessionUserInfoTransfer::initWithProtoBufFileURL(const std::string& path) {
    auto bytes = KQFileManager::defaultManager()->contentsAtPath(path);
    auto message = bytes ? JVDProtoUserInfoTransfer::initWithData(*bytes) : nullptr;
    // An empty identifier is refused like a missing one, so a transfer returned from here can be
    // named in later calls.
    if (!message || !message->transferIdentifier() || message->transferIdentifier()->empty()) return nullptr;
    auto t = init();
    t->transferIdentifier = *message->transferIdentifier();
    // Missing client data becomes empty data and does not fail the load. The complication fields
    // keep their defaults, so a current complication saved with protobufData comes back with the
    // flag false.
    t->userInfoData = message->clientData().value_or(KQData{});
    return t;
}

KQData JVSessionUserInfoTransfer::protobufData() const {
    return JVUserInfoTransferProtobufData(userInfoData, transferIdentifier);
}

bool JVSessionUserInfoTransfer::updateUserInfoDataError(const KQData& data, KQErrorRef* error) {
    // Stored before the check, so a false result does not bring the previous data back.
    userInfoData = data;
    return JVIsUserInfoData(data, error);
}
