#pragma once

// The icon daemon's records on the device-link service
// "com.orvane.private.meltra.iconferry": type 0 carries one icon
// (ZUKPBResourceRequest / ZUKPBResourceResponse), type 2 every first-party
// icon (ZUKPBFullSyncRequest / ZUKPBFullSyncResponse of ZUKPBIcon). Both
// sides ask and answer, so each record is written and read here.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/proto/WPCodable.h"

inline constexpr uint16_t ZUKResourceMessageType = 0;
inline constexpr uint16_t ZUKFullSyncMessageType = 2;
inline constexpr int64_t ZUKMessagePriority = 200;
inline constexpr double ZUKResourceResponseTimeout = 60;
inline constexpr double ZUKFullSyncTimeout = 120;
// The only kind of resource there is.
inline constexpr int32_t ZUKResourceTypeIcon = 1;

class ZUKPBResourceRequest : public WPRequest {
    KQ_CLASS(ZUKPBResourceRequest, WPRequest)
    WP_MESSAGE_FACTORIES(ZUKPBResourceRequest)

    bool hasBundleID() const { return _bundleID.has_value(); }
    const std::optional<std::string>& bundleID() const { return _bundleID; }
    void setBundleID(std::optional<std::string> v) { _bundleID = std::move(v); }

    int32_t type() const { return _type; }
    void setType(int32_t v) { _type = v; }

    bool hasProperties() const { return _properties.has_value(); }
    const std::optional<KQData>& properties() const { return _properties; }
    void setProperties(std::optional<KQData> v) { _properties = std::move(v); }

    float screenScale() const { return _screenScale.value; }
    void setScreenScale(float v) { _screenScale.set(v); }
    bool hasScreenScale() const { return _screenScale.has; }
    void setHasScreenScale(bool v) { _screenScale.has = v; }

    int32_t iconVariant() const { return _iconVariant.value; }
    void setIconVariant(int32_t v) { _iconVariant.set(v); }
    bool hasIconVariant() const { return _iconVariant.has; }
    void setHasIconVariant(bool v) { _iconVariant.has = v; }

    // Field 4 is taken as the next four bytes whatever wire type its tag
    // carries, as the watch's reader does.
    bool readFrom(WPDataReader& reader) override;
    const WPFieldTable& fieldTable() const override;

protected:
    ZUKPBResourceRequest() = default;

private:
    std::optional<std::string> _bundleID;
    int32_t _type = 0;
    std::optional<KQData> _properties;
    WPOptional<float> _screenScale;
    WPOptional<int32_t> _iconVariant;
};

class ZUKPBResourceResponse : public WPCodable {
    KQ_CLASS(ZUKPBResourceResponse, WPCodable)
    WP_MESSAGE_FACTORIES(ZUKPBResourceResponse)

    bool hasResource() const { return _resource.has_value(); }
    const std::optional<KQData>& resource() const { return _resource; }
    void setResource(std::optional<KQData> v) { _resource = std::move(v); }

    const WPFieldTable& fieldTable() const override;

protected:
    ZUKPBResourceResponse() = default;

private:
    std::optional<KQData> _resource;
};

class ZUKPBFullSyncRequest : public WPRequest {
    KQ_CLASS(ZUKPBFullSyncRequest, WPRequest)
    WP_MESSAGE_FACTORIES(ZUKPBFullSyncRequest)

    size_t iconVariantsCount() const { return _iconVariants.size(); }
    const std::vector<int32_t>& iconVariants() const { return _iconVariants; }
    void clearIconVariants() { _iconVariants.clear(); }
    void addIconVariants(int32_t v) { _iconVariants.push_back(v); }
    // Raises KQRangeException "idx (i) is out of range (count)" past the end.
    int32_t iconVariantsAtIndex(size_t index) const;
    void setIconVariantsCount(const int32_t* values, size_t count) { _iconVariants.assign(values, values + count); }

    // "iconVariants" is there even while empty.
    KQDictionary dictionaryRepresentation() const override;
    const WPFieldTable& fieldTable() const override;

protected:
    ZUKPBFullSyncRequest() = default;

private:
    std::vector<int32_t> _iconVariants;
};

class ZUKPBIcon : public WPCodable {
    KQ_CLASS(ZUKPBIcon, WPCodable)
    WP_MESSAGE_FACTORIES(ZUKPBIcon)

    bool hasBundleID() const { return _bundleID.has_value(); }
    const std::optional<std::string>& bundleID() const { return _bundleID; }
    void setBundleID(std::optional<std::string> v) { _bundleID = std::move(v); }

    int32_t iconVariant() const { return _iconVariant; }
    void setIconVariant(int32_t v) { _iconVariant = v; }

    bool hasData() const { return _data.has_value(); }
    const std::optional<KQData>& data() const { return _data; }
    void setData(std::optional<KQData> v) { _data = std::move(v); }

    // Both the bundle ID and the data must be set: writing an icon without
    // them is a programming error.
    void writeTo(WPDataWriter& writer) const override;
    const WPFieldTable& fieldTable() const override;

protected:
    ZUKPBIcon() = default;

private:
    std::optional<std::string> _bundleID;
    int32_t _iconVariant = 0;
    std::optional<KQData> _data;
};

class ZUKPBFullSyncResponse : public WPCodable {
    KQ_CLASS(ZUKPBFullSyncResponse, WPCodable)
    WP_MESSAGE_FACTORIES(ZUKPBFullSyncResponse)

    void clearIcons() { _icons.clear(); }
    void addIcons(std::shared_ptr<ZUKPBIcon> icon) { _icons.push_back(std::move(icon)); }
    size_t iconsCount() const { return _icons.size(); }
    const std::shared_ptr<ZUKPBIcon>& iconsAtIndex(size_t index) const { return _icons.at(index); }
    const std::vector<std::shared_ptr<ZUKPBIcon>>& icons() const { return _icons; }
    void setIcons(std::vector<std::shared_ptr<ZUKPBIcon>> icons) { _icons = std::move(icons); }
    static const KQClass* iconsType() { return ZUKPBIcon::kqClass(); }

    const WPFieldTable& fieldTable() const override;

protected:
    ZUKPBFullSyncResponse() = default;

private:
    std::vector<std::shared_ptr<ZUKPBIcon>> _icons;
};
