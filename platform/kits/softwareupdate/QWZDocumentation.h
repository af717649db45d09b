#pragma once
// An update's release notes and licence, read lazily from the downloaded
// documentation bundle in the phone's current language.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/archive/KQSecureCoding.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQURL.h"
#include "platform/core/KQValue.h"

class KQBundle;

class QWZDocumentation : public KQObject, public KQSecureCoding {
    KQ_CLASS(QWZDocumentation, KQObject)

public:
    static std::shared_ptr<QWZDocumentation> init();
    static std::shared_ptr<QWZDocumentation> initWithDocumentationBundleURL(std::optional<KQURL> url);
    // Archives keep the bundle URL as its text (archives have no URL kind).
    static std::shared_ptr<QWZDocumentation> initWithCoder(KQCoder& coder);
    // Writes the stored fields as they are, without loading the bundle.
    void encodeWithCoder(KQCoder& coder) const override;

    const std::optional<KQURL>& documentationBundleURL() const { return documentationBundleURL_; }
    void setDocumentationBundleURL(std::optional<KQURL> v) { documentationBundleURL_ = std::move(v); }

    // Each loads the bundle's resources first when the language changed.
    std::optional<KQData> releaseNotesSummary();
    std::optional<KQData> releaseNotes();
    std::optional<KQData> licenseAgreement();
    std::optional<std::string> humanReadableUpdateName();
    void setReleaseNotesSummary(std::optional<KQData> v) { releaseNotesSummary_ = std::move(v); }
    void setReleaseNotes(std::optional<KQData> v) { releaseNotes_ = std::move(v); }
    void setLicenseAgreement(std::optional<KQData> v) { licenseAgreement_ = std::move(v); }
    void setHumanReadableUpdateName(std::optional<std::string> v) { humanReadableUpdateName_ = std::move(v); }

    // The language the fields were last loaded in; not coded.
    const std::optional<std::string>& phoneLanguage() const { return phoneLanguage_; }

    // The locale's preferred languages, most preferred first.
    static std::vector<std::string> preferredPhoneLanguages();
    // The first of them, or "en".
    static std::string currentPhoneLanguage();

    // By bundle URL.
    bool isEqual(const KQObject& other) const override;
    uint64_t hash() const override;

private:
    QWZDocumentation() = default;

    void _loadBundleResources();
    static std::optional<KQData> _resourceFromBundleForKey(const KQBundle& bundle, const std::string& key);

    std::optional<KQURL> documentationBundleURL_;
    std::optional<KQData> releaseNotesSummary_;
    std::optional<KQData> releaseNotes_;
    std::optional<KQData> licenseAgreement_;
    std::optional<std::string> humanReadableUpdateName_;
    std::optional<std::string> phoneLanguage_;
};
