#pragma once

// The transfers an app hands the daemon: a file, and a user-info transfer
// whose data lives in a file of the app's. Both travel by secure coding.

#include <optional>
#include <string>

#include "platform/archive/KQSecureCoding.h"
#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"

class JVSessionFileTransfer : public KQObject, public KQSecureCoding {
    KQ_CLASS(JVSessionFileTransfer, KQObject)

public:
    static std::shared_ptr<JVSessionFileTransfer> init();
    static std::shared_ptr<JVSessionFileTransfer> initWithCoder(KQCoder& coder);
    void encodeWithCoder(KQCoder& coder) const override;
    // Identifiers and sizes only.
    std::string description() const override;

    std::string transferIdentifier;
    // The file's path.
    std::string fileURL;
    // The app's metadata dictionary, encoded; none when it attached none.
    std::optional<KQData> userInfoData;

protected:
    JVSessionFileTransfer() = default;
};

class JVSessionUserInfoTransfer : public KQObject, public KQSecureCoding {
    KQ_CLASS(JVSessionUserInfoTransfer, KQObject)

public:
    static std::shared_ptr<JVSessionUserInfoTransfer> init();
    static std::shared_ptr<JVSessionUserInfoTransfer> initWithTranferIdentifierComplicationTransferIdentifierCurrentComplication(
        std::string transferIdentifier, std::string complicationTransferIdentifier, bool currentComplication);
    // A user-info file as it travels (a JVDProtoUserInfoTransfer); none when
    // it cannot be read or carries no transfer identifier.
    static std::shared_ptr<JVSessionUserInfoTransfer> initWithProtoBufFileURL(const std::string& path);
    // The travelling form: version 1, the user info and the transfer identifier.
    KQData protobufData() const;
    // False (and `error`) when the data is not a user-info dictionary; the data is kept either way.
    bool updateUserInfoDataError(const KQData& data, KQErrorRef* error);
    static std::shared_ptr<JVSessionUserInfoTransfer> initWithCoder(KQCoder& coder);
    void encodeWithCoder(KQCoder& coder) const override;
    std::string description() const override;

    std::string transferIdentifier;
    KQData userInfoData;
    bool isCurrentComplicationInfo = false;
    std::string complicationTransferIdentifier;

protected:
    JVSessionUserInfoTransfer() = default;
};
