#pragma once

// What a host shares with an extension: items, each with attachments whose
// providers hand over their item as a string, data or an image. Completions
// run on a global queue, never on the caller's.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"

inline constexpr const char* kFTTypeImage = "public.image";
inline constexpr const char* kFTTypeXML = "type.xml";
inline constexpr const char* kFTTypeZipArchive = "type.zip-archive";
inline constexpr const char* kFTTypeFileURL = "type.file-url";
// The user cancelled (KQBaseErrorDomain).
inline constexpr int64_t KQUserCancelledError = 3072;

class KQItemProvider : public KQObject {
    KQ_CLASS(KQItemProvider, KQObject)

public:
    // The item is a string (a photo-library local identifier), bytes, or an
    // image object (any KQObject the host made).
    static std::shared_ptr<KQItemProvider> initWithString(std::string item, std::string typeIdentifier);
    static std::shared_ptr<KQItemProvider> initWithData(KQData item, std::string typeIdentifier);
    static std::shared_ptr<KQItemProvider> initWithImage(std::shared_ptr<const KQObject> item, std::string typeIdentifier);
    // A file by its URL, conforming to every type given (a zip archive: its
    // type and "type.file-url"); loaded as a string of the URL.
    static std::shared_ptr<KQItemProvider> initWithFileURLTypeIdentifiers(std::string fileURL, std::vector<std::string> typeIdentifiers);
    // What a file offers by its name: a ".zip" file its URL as an archive,
    // an ".xml" file its bytes as XML, anything else its bytes as an image.
    // None when it cannot be read.
    static std::shared_ptr<KQItemProvider> initWithContentsOfFile(const std::string& path);

    bool hasItemConformingToTypeIdentifier(const std::string& typeIdentifier) const;
    std::vector<std::string> registeredTypeIdentifiers() const;
    void loadFileURLForTypeIdentifier(const std::string& typeIdentifier, const KQDictionary& options,
                                      std::function<void(std::optional<std::string>, KQErrorRef)> completion) const {
        loadStringForTypeIdentifier(typeIdentifier, options, std::move(completion));
    }

    // Each gives the item converted to the kind asked for, or an error when
    // it has no such form or another type.
    void loadStringForTypeIdentifier(const std::string& typeIdentifier, const KQDictionary& options,
                                     std::function<void(std::optional<std::string>, KQErrorRef)> completion) const;
    void loadDataForTypeIdentifier(const std::string& typeIdentifier, const KQDictionary& options,
                                   std::function<void(std::optional<KQData>, KQErrorRef)> completion) const;
    void loadImageForTypeIdentifier(const std::string& typeIdentifier, const KQDictionary& options,
                                    std::function<void(std::shared_ptr<const KQObject>, KQErrorRef)> completion) const;
    std::string description() const override;

protected:
    KQItemProvider() = default;

private:
    std::string type_;
    std::vector<std::string> moreTypes_;
    std::optional<std::string> string_;
    std::optional<KQData> data_;
    std::shared_ptr<const KQObject> image_;
};

class UXExtensionItem : public KQObject {
    KQ_CLASS(UXExtensionItem, KQObject)

public:
    static std::shared_ptr<UXExtensionItem> initWithAttachments(std::vector<std::shared_ptr<KQItemProvider>> attachments) {
        auto item = std::shared_ptr<UXExtensionItem>(new UXExtensionItem());
        item->attachments_ = std::move(attachments);
        return item;
    }
    const std::vector<std::shared_ptr<KQItemProvider>>& attachments() const { return attachments_; }
    std::string description() const override { return "<UXExtensionItem attachments=" + std::to_string(attachments_.size()) + ">"; }

protected:
    UXExtensionItem() = default;

private:
    std::vector<std::shared_ptr<KQItemProvider>> attachments_;
};
