#pragma once

// The diagnostics collector's side of a diagnostic extension: the base class
// whose `attachmentsForParameters` the collector calls (on a thread that may
// block), the attachment items (one file each) and groups (several files
// under one root), and their plain description as a value for the host's listing.

#include <memory>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"

// The bundle kind of a diagnostic extension.
inline constexpr const char* KQBundleKindDiagnostics = "diagnostics";

class KQDiagnosticAttachment : public KQObject {
    KQ_CLASS(KQDiagnosticAttachment, KQObject)

public:
    // {"kind": "item"|"group", ...}
    virtual KQDictionary dictionaryRepresentation() const = 0;

protected:
    KQDiagnosticAttachment() = default;
};
using KQDiagnosticAttachmentRef = std::shared_ptr<KQDiagnosticAttachment>;

class KQDiagnosticAttachmentItem : public KQDiagnosticAttachment {
    KQ_CLASS(KQDiagnosticAttachmentItem, KQDiagnosticAttachment)

public:
    static std::shared_ptr<KQDiagnosticAttachmentItem> attachmentWithPathURL(std::string path);

    const std::string& path() const { return path_; }
    bool shouldCompress() const { return shouldCompress_; }
    void setShouldCompress(bool compress) { shouldCompress_ = compress; }
    // The file's name unless set.
    std::string displayName() const;
    void setDisplayName(std::string name) { displayName_ = std::move(name); }

    // kind, path, displayName, shouldCompress
    KQDictionary dictionaryRepresentation() const override;
    std::string description() const override;

protected:
    explicit KQDiagnosticAttachmentItem(std::string path) : path_(std::move(path)) {}

private:
    std::string path_;
    std::string displayName_;
    bool shouldCompress_ = true;
};
using KQDiagnosticAttachmentItemRef = std::shared_ptr<KQDiagnosticAttachmentItem>;

class KQDiagnosticAttachmentGroup : public KQDiagnosticAttachment {
    KQ_CLASS(KQDiagnosticAttachmentGroup, KQDiagnosticAttachment)

public:
    static std::shared_ptr<KQDiagnosticAttachmentGroup> createWithNameRootURLAttachmentItems(
        std::string name, std::string rootPath, std::vector<KQDiagnosticAttachmentItemRef> items);

    const std::string& name() const { return name_; }
    const std::string& rootURL() const { return root_; }
    const std::vector<KQDiagnosticAttachmentItemRef>& attachmentItems() const { return items_; }

    // kind, name, root, items
    KQDictionary dictionaryRepresentation() const override;
    std::string description() const override;

protected:
    KQDiagnosticAttachmentGroup() = default;

private:
    std::string name_;
    std::string root_;
    std::vector<KQDiagnosticAttachmentItemRef> items_;
};

// The extension-provider base class. Subclasses answer attachmentsForParameters.
class KQDiagnosticExtension : public KQObject {
    KQ_CLASS(KQDiagnosticExtension, KQObject)

public:
    // May block its caller until the extension has collected everything. The base answers none.
    virtual std::vector<KQDiagnosticAttachmentRef> attachmentsForParameters(const KQDictionary& parameters);
    // Whether the collector may ask for attachments that hold sensitive data.
    virtual bool allowsSensitiveAttachments() const { return false; }

    // The text the collector shows the user before sending.
    void setLoggingConsent(std::string text) { loggingConsent_ = std::move(text); }
    const std::string& loggingConsent() const { return loggingConsent_; }

protected:
    KQDiagnosticExtension() = default;

private:
    std::string loggingConsent_;
};
