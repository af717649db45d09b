/*
 * Serves an update's release notes, licence and display name from a bundle on disk, filling the
 * fields on first use rather than at construction. The four content getters first run
 * _loadBundleResources, which compares phoneLanguage_ with the current language and rereads the
 * bundle when they differ. Archives fill the same fields without marking a language, so the first
 * getter after decoding still tries the bundle, and the decoded values serve as the fallback.
 * Identity rests on the bundle URL alone.
 */
#include "platform/kits/softwareupdate/QWZDocumentation.h"

#include "platform/core/KQString.h"
#include "platform/fs/KQBundle.h"
#include "platform/fs/KQFileManager.h"
#include "platform/intl/KQLocale.h"
#include "platform/kits/softwareupdate/QWZModelCoding.h"

using qwz::detail::decodeData;
using qwz::detail::decodeString;
using qwz::detail::optionalValue;

KQ_REGISTER_SECURE_CODING(QWZDocumentation)

std::shared_ptr<QWZDocumentation> QWZDocumentation::init() {
    return std::shared_ptr<QWZDocumentation>(new QWZDocumentation());
}

std::shared_ptr<QWZDocumentation> QWZDocumentation::initWithDocumentationBundleURL(std::optional<KQURL> url) {
    auto d = init();
    d->documentationBundleURL_ = std::move(url);
    return d;
}

std::shared_ptr<QWZDocumentation> QWZDocumentation::initWithCoder(KQCoder& coder) {
    auto d = init();
    if (auto text = decodeString(coder, "documentationBundleURL")) d->documentationBundleURL_ = KQURL::URLWithString(*text);
    d->releaseNotesSummary_ = decodeData(coder, "releaseNotesSummary");
    d->releaseNotes_ = decodeData(coder, "releaseNotes");
    d->licenseAgreement_ = decodeData(coder, "licenseAgreement");
    d->humanReadableUpdateName_ = decodeString(coder, "HumanReadableUpdateName");
    return d;
}

void QWZDocumentation::encodeWithCoder(KQCoder& coder) const {
    // The key is left out when there is no URL, and decoding then leaves the field empty; the
    // other four keys are passed to the coder even when their value is nil.
    if (documentationBundleURL_) coder.encodeObjectForKey(documentationBundleURL_->absoluteString(), "documentationBundleURL");
    coder.encodeObjectForKey(optionalValue(releaseNotesSummary_), "releaseNotesSummary");
    coder.encodeObjectForKey(optionalValue(releaseNotes_), "releaseNotes");
    coder.encodeObjectForKey(optionalValue(licenseAgreement_), "licenseAgreement");
    coder.encodeObjectForKey(optionalValue(humanReadableUpdateName_), "HumanReadableUpdateName");
}

std::optional<KQData> QWZDocumentation::releaseNotesSummary() {
    _loadBundleResources();
    return releaseNotesSummary_;
}

std::optional<KQData> QWZDocumentation::releaseNotes() {
    _loadBundleResources();
    return releaseNotes_;
}

std::optional<KQData> QWZDocumentation::licenseAgreement() {
    _loadBundleResources();
    return licenseAgreement_;
}

std::optional<std::string> QWZDocumentation::humanReadableUpdateName() {
    _loadBundleResources();
    return humanReadableUpdateName_;
}

std::vector<std::string> QWZDocumentation::preferredPhoneLanguages() { return KQLocale::preferredLanguages(); }

std::string QWZDocumentation::currentPhoneLanguage() {
    // The whole string is compared later, so a change from "en-US" to "en-GB" counts as a new
    // language and causes a reload.
    auto languages = preferredPhoneLanguages();
    return languages.empty() ? std::string("en") : languages.front();
}

bool QWZDocumentation::isEqual(const KQObject& other) const {
    if (&other == this) return true;
    const auto* documentation = dynamic_cast<const QWZDocumentation*>(&other);
    if (!documentation) return false;
    const auto& a = documentationBundleURL_;
    const auto& b = documentation->documentationBundleURL_;
    // Two objects without a URL are equal, and differing notes or names do not matter. hash() uses
    // the same text, which keeps equal objects on equal hashes.
    return a.has_value() == b.has_value() && (!a || a->absoluteString() == b->absoluteString());
}

uint64_t QWZDocumentation::hash() const {
    return documentationBundleURL_ ? KQString::hash(documentationBundleURL_->absoluteString()) : 0;
}

void QWZDocumentation::_loadBundleResources() {
    // Without a URL the fields keep whatever the setters or the decoder put there, and no language
    // is recorded.
    if (!documentationBundleURL_) return;
    std::string language = currentPhoneLanguage();
    // An unset phoneLanguage_ differs from any string, so the first call loads; with "en"
    // recorded, later calls return here until the language becomes, say, "fr".
    if (phoneLanguage_ == language) return;
    // Set first, so a bundle that fails to open is not retried until the language changes.
    phoneLanguage_ = language;
    auto bundle = KQBundle::bundleWithPath(documentationBundleURL_->path());
    // Without the bundle on this device the values decoded from an archive stay.
    if (!bundle) return;
    releaseNotesSummary_.reset();
    releaseNotes_.reset();
    licenseAgreement_.reset();
    // The name is assigned below only when a translation is found, so without this reset the
    // previous language's name would survive a switch.
    humanReadableUpdateName_.reset();
    std::string name = bundle->localizedStringForKey("HumanReadableUpdateName", {}, "documentation");
    // Getting the key itself back means that the table has no entry, so the name stays empty
    // instead of showing the raw key.
    if (name != "HumanReadableUpdateName") humanReadableUpdateName_ = name;
    releaseNotesSummary_ = _resourceFromBundleForKey(*bundle, "ReadMeSummary");
    releaseNotes_ = _resourceFromBundleForKey(*bundle, "ReadMe");
    licenseAgreement_ = _resourceFromBundleForKey(*bundle, "License");
}

std::optional<KQData> QWZDocumentation::_resourceFromBundleForKey(const KQBundle& bundle, const std::string& key) {
    auto path = bundle.pathForResource(key, "html");
    // A missing page is no error: its field becomes empty while the other resources still load.
    if (!path) return std::nullopt;
    return KQFileManager::defaultManager()->contentsAtPath(*path);
}
