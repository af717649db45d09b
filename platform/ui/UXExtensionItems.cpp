/*
 * Builds item providers from strings, data, images or files and hands their content to completions
 * on a global queue. Each factory fills one of the three content slots along with the type
 * identifiers, and each load method passes its own slot and a type check to answer, which delivers
 * either the value or an error.
 */
#include "platform/ui/UXExtensionItems.h"

#include <algorithm>
#include <filesystem>

#include "platform/core/KQURL.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/fs/KQFileManager.h"

namespace {

// The code comes to 3074, in the same domain as KQUserCancelledError (3072) but distinct from it.
KQErrorRef cannotConvert() { return KQError::make(KQBaseErrorDomain, 3072 + 2); }

// Failures go through the queue as well, so a caller sees one order of events in both cases. The
// value is captured by copy, so the block does not depend on the provider still being alive when
// it runs.
template <class T, class F>
void answer(bool conforms, const T& value, bool has, F completion) {
    auto queue = KQQueue::global(KQQoS::Default);
    queue->async([conforms, value, has, completion = std::move(completion)] {
        if (conforms && has) completion(value, nullptr);
        else completion(T(), cannotConvert());
    });
}

}  // namespace

std::shared_ptr<KQItemProvider> KQItemProvider::initWithString(std::string item, std::string typeIdentifier) {
    auto p = std::shared_ptr<KQItemProvider>(new KQItemProvider());
    p->string_ = std::move(item);
    p->type_ = std::move(typeIdentifier);
    return p;
}

std::shared_ptr<KQItemProvider> KQItemProvider::initWithData(KQData item, std::string typeIdentifier) {
    auto p = std::shared_ptr<KQItemProvider>(new KQItemProvider());
    p->data_ = std::move(item);
    p->type_ = std::move(typeIdentifier);
    return p;
}

std::shared_ptr<KQItemProvider> KQItemProvider::initWithImage(std::shared_ptr<const KQObject> item, std::string typeIdentifier) {
    auto p = std::shared_ptr<KQItemProvider>(new KQItemProvider());
    p->image_ = std::move(item);
    p->type_ = std::move(typeIdentifier);
    return p;
}

// The first identifier becomes the main type and the rest go to moreTypes_. With an empty list
// both stay empty; the check also keeps begin() + 1 from going past the end.
std::shared_ptr<KQItemProvider> KQItemProvider::initWithFileURLTypeIdentifiers(std::string fileURL,
                                                                               std::vector<std::string> typeIdentifiers) {
    auto p = std::shared_ptr<KQItemProvider>(new KQItemProvider());
    p->string_ = std::move(fileURL);
    if (!typeIdentifiers.empty()) {
        p->type_ = typeIdentifiers.front();
        p->moreTypes_.assign(typeIdentifiers.begin() + 1, typeIdentifiers.end());
    }
    return p;
}

std::shared_ptr<KQItemProvider> KQItemProvider::initWithContentsOfFile(const std::string& path) {
    namespace fs = std::filesystem;
    std::string extension = fs::path(path).extension().string();
    // Lowercasing makes "A.ZIP" count as ".zip". The unsigned char parameter matters because
    // tolower is undefined for negative char values.
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    std::error_code ec;
    if (extension == ".zip") {
        // An archive is offered by its URL and not read here, so its existence is checked instead.
        if (!fs::is_regular_file(path, ec)) return nullptr;
        return initWithFileURLTypeIdentifiers(KQURL::fileURLWithPath(fs::absolute(path, ec).string()).absoluteString(),
                                              {kFTTypeZipArchive, kFTTypeFileURL});
    }
    // Other files are read whole at this point, so later changes on disk do not reach the
    // provider.
    auto data = KQFileManager::defaultManager()->contentsAtPath(path);
    if (!data) return nullptr;
    return initWithData(std::move(*data), extension == ".xml" ? kFTTypeXML : kFTTypeImage);
}

bool KQItemProvider::hasItemConformingToTypeIdentifier(const std::string& typeIdentifier) const {
    // Identifiers are compared as exact text; no type counts as a kind of another.
    return typeIdentifier == type_ || std::find(moreTypes_.begin(), moreTypes_.end(), typeIdentifier) != moreTypes_.end();
}

std::vector<std::string> KQItemProvider::registeredTypeIdentifiers() const {
    std::vector<std::string> types{type_};
    types.insert(types.end(), moreTypes_.begin(), moreTypes_.end());
    return types;
}

void KQItemProvider::loadStringForTypeIdentifier(const std::string& typeIdentifier, const KQDictionary&,
                                                 std::function<void(std::optional<std::string>, KQErrorRef)> completion) const {
    // Extra types count here, so a zip provider gives the same URL string for kFTTypeZipArchive
    // and kFTTypeFileURL.
    answer(hasItemConformingToTypeIdentifier(typeIdentifier), string_, string_.has_value(), std::move(completion));
}

void KQItemProvider::loadDataForTypeIdentifier(const std::string& typeIdentifier, const KQDictionary&,
                                               std::function<void(std::optional<KQData>, KQErrorRef)> completion) const {
    // Only the main type is checked: extra types come solely from the file URL factory, which sets
    // no data or image.
    answer(typeIdentifier == type_, data_, data_.has_value(), std::move(completion));
}

void KQItemProvider::loadImageForTypeIdentifier(const std::string& typeIdentifier, const KQDictionary&,
                                                std::function<void(std::shared_ptr<const KQObject>, KQErrorRef)> completion) const {
    answer(typeIdentifier == type_, image_, image_ != nullptr, std::move(completion));
}

std::string KQItemProvider::description() const {
    const char* kind = string_ ? "string" : data_ ? "data" : "image";
    return "<KQItemProvider " + type_ + " " + kind + ">";
}
