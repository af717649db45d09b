#pragma once

// The app registry's records as the watch sends them: each sync change is
// one envelope (QIWPBProtoBuffMessage) holding an app (QIWPBApplicationWrapper)
// or the registry's identity (QIWPBWorkspaceMetadata). Field numbers and
// names are the wire's; fields 9 and 10 of the application wrapper are not
// used. QIWZWStoreSerializer turns changes into bytes and back;
// QIJApplicationFromWrapper makes the stored record of one app.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/kits/appregistry/QIWApplication.h"
#include "platform/kits/companionsync/ZWChange.h"
#include "platform/proto/WPFieldAccessors.h"

class QIWPBApplicationStateWrapper : public WPCodable {
    KQ_CLASS(QIWPBApplicationStateWrapper, WPCodable)
    WP_MESSAGE_FACTORIES(QIWPBApplicationStateWrapper)
    WP_SCALAR_FIELD(bool, isRestricted, IsRestricted)
    WP_SCALAR_FIELD(bool, isRemovedSystemApp, IsRemovedSystemApp)

public:
    const WPFieldTable& fieldTable() const override;

protected:
    QIWPBApplicationStateWrapper() = default;
};

class QIWPBLocalizationInfo : public WPCodable {
    KQ_CLASS(QIWPBLocalizationInfo, WPCodable)
    WP_MESSAGE_FACTORIES(QIWPBLocalizationInfo)
    WP_STRING_FIELD(localization, Localization)
    WP_LIST_FIELD(std::string, keys, Keys, key, Key)
    WP_LIST_STRING_TYPE(key)
    WP_LIST_FIELD(std::string, localizedValues, LocalizedValues, localizedValue, LocalizedValue)
    WP_LIST_STRING_TYPE(localizedValue)

public:
    const WPFieldTable& fieldTable() const override;

protected:
    QIWPBLocalizationInfo() = default;
};
using QIWPBLocalizationInfoRef = std::shared_ptr<QIWPBLocalizationInfo>;

class QIWPBWorkspaceMetadata : public WPCodable, public ZWChange {
    KQ_CLASS(QIWPBWorkspaceMetadata, WPCodable)
    WP_MESSAGE_FACTORIES(QIWPBWorkspaceMetadata)
    WP_SCALAR_FIELD(uint32_t, sequenceNumber, SequenceNumber)
    WP_STRING_FIELD(uUID, UUID)

public:
    // The decimal text of the sequence number, "0" when absent.
    std::string syncId() const;
    std::string objectIdentifier() const override { return syncId(); }
    int32_t changeType() const override { return ZWChangeTypeAdd; }
    const WPFieldTable& fieldTable() const override;

protected:
    QIWPBWorkspaceMetadata() = default;
};

class QIWPBApplicationWrapper : public WPCodable, public ZWChange {
    KQ_CLASS(QIWPBApplicationWrapper, WPCodable)
    WP_MESSAGE_FACTORIES(QIWPBApplicationWrapper)
    WP_SCALAR_FIELD(uint32_t, version, Version)
    WP_STRING_FIELD(syncId, SyncId)
    WP_BYTES_FIELD(sparsePlistData, SparsePlistData)
    WP_LIST_FIELD(QIWPBLocalizationInfoRef, localizationInfos, LocalizationInfos, localizationInfo,
                  LocalizationInfo)
    WP_LIST_MESSAGE_TYPE(QIWPBLocalizationInfo, localizationInfo)
    WP_LIST_FIELD(std::string, HarvelPlistKeys, HarvelPlistKeys, HarvelPlistKeys, HarvelPlistKeys)
    WP_LIST_STRING_TYPE(HarvelPlistKeys)
    WP_LIST_FIELD(std::string, HarvelPlistValues, HarvelPlistValues, HarvelPlistValues, HarvelPlistValues)
    WP_LIST_STRING_TYPE(HarvelPlistValues)
    WP_SCALAR_FIELD(uint32_t, sequenceNumber, SequenceNumber)
    WP_STRING_FIELD(appBundleType, AppBundleType)
    WP_MESSAGE_FIELD(QIWPBApplicationStateWrapper, appState, AppState)
    WP_LIST_FIELD(std::string, appTags, AppTags, appTags, AppTags)
    WP_LIST_STRING_TYPE(appTags)
    WP_SCALAR_FIELD(bool, supportsForegroundApplication, SupportsForegroundApplication)

public:
    std::string objectIdentifier() const override { return syncId().value_or(""); }
    int32_t changeType() const override { return ZWChangeTypeAdd; }
    const WPFieldTable& fieldTable() const override;

protected:
    QIWPBApplicationWrapper() = default;
};
using QIWPBApplicationWrapperRef = std::shared_ptr<QIWPBApplicationWrapper>;

class QIWPBProtoBuffMessage : public WPCodable {
    KQ_CLASS(QIWPBProtoBuffMessage, WPCodable)
    WP_MESSAGE_FACTORIES(QIWPBProtoBuffMessage)
    WP_MESSAGE_FIELD(QIWPBApplicationWrapper, applicationWrapper, ApplicationWrapper)
    WP_MESSAGE_FIELD(QIWPBWorkspaceMetadata, workspaceMetadata, WorkspaceMetadata)

public:
    const WPFieldTable& fieldTable() const override;

protected:
    QIWPBProtoBuffMessage() = default;
};

// Changes of the sync service to bytes and back. A deletion (change type 3)
// travels as an application wrapper naming the app in its syncId and comes
// back as a ZWDeletedObject.
class QIWZWStoreSerializer : public ZWChangeSerializer {
public:
    // An application wrapper as field 1 of a new envelope, metadata as field 2;
    // none for anything else.
    static std::optional<KQData> dataWithZWObject(const ZWChangeRef& object);
    // The envelope's application wrapper, else its metadata, else none.
    static ZWChangeRef ZWObjectWithData(const KQData& data);

    KQData dataFromChange(const ZWChangeRef& change) override;
    ZWChangeRef changeFromDataOfType(const KQData& data, int32_t changeType) override;
    ZWChangeRef decodeChangeDataFromProtocolVersionOfType(const KQData& data, uint32_t protocolVersion,
                                                           int32_t changeType) override;
};

// None when the wrapper has no info plist that parses as a dictionary, or
// names no identifier a folder can carry.
QIWApplicationRef QIJApplicationFromWrapper(const QIWPBApplicationWrapper& wrapper);
