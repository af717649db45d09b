#pragma once

// The relevance engine's side that plug-ins see: elements (cards) with their
// content, action and relevance providers, the data sources that supply them
// per section, and the bundle configuration a plug-in's principal class is.
//
// A plug-in bundle is of kind ZFBundleKindRelevance; its Bundle.plist names
// the classes the engine makes for live and for demo operation
// (ZFLiveDataSourceClassKey, ZFDemoDataSourceClassKey); the sample class comes
// from the configuration's dataSourceClassForKey(ZFSampleDataSourceKey).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQDate.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"
#include "platform/kits/faces/ZLVTextProviders.h"

inline constexpr const char ZFBundleKindRelevance[] = "relevance";
inline constexpr const char ZFLiveDataSourceClassKey[] = "ZFLiveDataSourceClass";
inline constexpr const char ZFDemoDataSourceClassKey[] = "ZFDemoDataSourceClass";
inline constexpr const char ZFDefaultSectionIdentifier[] = "ZFDefaultSectionIdentifier";
inline constexpr const char ZFSampleDataSourceKey[] = "ZFSampleDataSourceKey";

class ZFRelevanceProvider : public KQObject {
    KQ_CLASS(ZFRelevanceProvider, KQObject)

public:
    virtual KQDictionary dictionaryRepresentation() const = 0;

protected:
    ZFRelevanceProvider() = default;
};
using ZFRelevanceProviderRef = std::shared_ptr<const ZFRelevanceProvider>;

struct ZFDateInterval {
    std::optional<KQDate> startDate, endDate;
};

// Relevant from an event's date on.
class ZFDateRelevanceProvider : public ZFRelevanceProvider {
    KQ_CLASS(ZFDateRelevanceProvider, ZFRelevanceProvider)

public:
    static std::shared_ptr<ZFDateRelevanceProvider> initWithEventDate(const KQDate& date);
    const KQDate& eventDate() const { return eventDate_; }
    ZFDateInterval interval() const;
    KQDictionary dictionaryRepresentation() const override;

protected:
    ZFDateRelevanceProvider() = default;

private:
    KQDate eventDate_;
};

// Relevant from a fixed moment on, whatever else happens.
class ZFAbsoluteRelevanceProvider : public ZFRelevanceProvider {
    KQ_CLASS(ZFAbsoluteRelevanceProvider, ZFRelevanceProvider)

public:
    const KQDate& date() const { return date_; }
    KQDictionary dictionaryRepresentation() const override;

protected:
    ZFAbsoluteRelevanceProvider() = default;

private:
    friend ZFRelevanceProviderRef ZFAbsoluteRelevanceProviderForDate(const KQDate& date);
    KQDate date_;
};
ZFRelevanceProviderRef ZFAbsoluteRelevanceProviderForDate(const KQDate& date);

// The fixed place of a sample element in the gallery, 0 to 1.
class ZFSampleRelevanceProvider : public ZFRelevanceProvider {
    KQ_CLASS(ZFSampleRelevanceProvider, ZFRelevanceProvider)

public:
    double position() const { return position_; }
    KQDictionary dictionaryRepresentation() const override;

protected:
    ZFSampleRelevanceProvider() = default;

private:
    friend ZFRelevanceProviderRef ZFUISampleRelevanceProviderForPosition(double position);
    double position_ = 0;
};
ZFRelevanceProviderRef ZFUISampleRelevanceProviderForPosition(double position);

class ZFContent : public KQObject {
    KQ_CLASS(ZFContent, KQObject)

public:
    static std::shared_ptr<ZFContent> contentWithStyle(int64_t style);
    int64_t style() const { return style_; }
    ZLVTextProviderRef headerTextProvider, description1TextProvider;
    // A file path of the image shown in place of the application's header image.
    std::optional<std::string> overrideHeaderImagePath;
    KQDictionary dictionaryRepresentation() const;

protected:
    ZFContent() = default;

private:
    int64_t style_ = 0;
};
using ZFContentRef = std::shared_ptr<const ZFContent>;

class ZFElementAction : public KQObject {
    KQ_CLASS(ZFElementAction, KQObject)

public:
    virtual KQDictionary dictionaryRepresentation() const = 0;

protected:
    ZFElementAction() = default;
};
using ZFElementActionRef = std::shared_ptr<const ZFElementAction>;

class ZFElementOpenAction : public ZFElementAction {
    KQ_CLASS(ZFElementOpenAction, ZFElementAction)

public:
    static std::shared_ptr<ZFElementOpenAction> initWithURLApplicationID(std::string url, std::string applicationID);
    const std::string& url() const { return url_; }
    const std::string& applicationID() const { return applicationID_; }
    KQDictionary dictionaryRepresentation() const override;

protected:
    ZFElementOpenAction() = default;

private:
    std::string url_, applicationID_;
};

inline constexpr int64_t ZFElementPrivacyBehaviorDefault = 0;

class ZFElement : public KQObject {
    KQ_CLASS(ZFElement, KQObject)

public:
    static std::shared_ptr<ZFElement> initWithIdentifier(std::string identifier, ZFContentRef content,
                                                         ZFElementActionRef action,
                                                         std::vector<ZFRelevanceProviderRef> relevanceProviders,
                                                         int64_t privacyBehavior = ZFElementPrivacyBehaviorDefault);
    const std::string& identifier() const { return identifier_; }
    const ZFContentRef& content() const { return content_; }
    const ZFElementActionRef& action() const { return action_; }
    const std::vector<ZFRelevanceProviderRef>& relevanceProviders() const { return providers_; }
    int64_t privacyBehavior() const { return privacy_; }
    KQDictionary dictionaryRepresentation() const;

protected:
    ZFElement() = default;

private:
    std::string identifier_;
    ZFContentRef content_;
    ZFElementActionRef action_;
    std::vector<ZFRelevanceProviderRef> providers_;
    int64_t privacy_ = ZFElementPrivacyBehaviorDefault;
};
using ZFElementRef = std::shared_ptr<const ZFElement>;
using ZFElementList = std::vector<ZFElementRef>;

class ZFElementDataSourceDelegate {
public:
    virtual ~ZFElementDataSourceDelegate() = default;
    // The source's elements changed: the engine asks for them again.
    virtual void invalidateElements() = 0;
};

class ZFElementDataSource : public KQObject {
    KQ_CLASS(ZFElementDataSource, KQObject)

public:
    using Handler = std::function<void(const ZFElementList& elements)>;

    virtual std::vector<std::string> supportedSections() const { return {ZFDefaultSectionIdentifier}; }
    // The handler may run on any thread, once per call.
    virtual void getElementsInSection(const std::string& /*section*/, Handler handler) { handler({}); }
    virtual void resume() {}
    virtual void pause() {}

    std::shared_ptr<ZFElementDataSourceDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ZFElementDataSourceDelegate> delegate) { delegate_ = std::move(delegate); }

protected:
    ZFElementDataSource() = default;

private:
    std::weak_ptr<ZFElementDataSourceDelegate> delegate_;
};

class ZFBundleConfiguration : public KQObject {
    KQ_CLASS(ZFBundleConfiguration, KQObject)

public:
    virtual const KQClass* dataSourceClassForKey(const std::string& /*key*/) const { return nullptr; }

protected:
    ZFBundleConfiguration() = default;
};

// The JSON-ready form of a list of elements, in order.
KQArray ZFElementListRepresentation(const ZFElementList& elements);
