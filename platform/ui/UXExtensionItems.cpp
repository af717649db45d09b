#include "platform/ui/UXExtensionItems.h"

#include "platform/dispatch/KQQueue.h"

namespace {

KQErrorRef cannotConvert() { return KQError::make(KQBaseErrorDomain, 3072 + 2); }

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

void KQItemProvider::loadStringForTypeIdentifier(const std::string& typeIdentifier, const KQDictionary&,
                                                 std::function<void(std::optional<std::string>, KQErrorRef)> completion) const {
    answer(typeIdentifier == type_, string_, string_.has_value(), std::move(completion));
}

void KQItemProvider::loadDataForTypeIdentifier(const std::string& typeIdentifier, const KQDictionary&,
                                               std::function<void(std::optional<KQData>, KQErrorRef)> completion) const {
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
