/*
 * Builds diagnostic attachments and flattens them into dictionaries for listing. A group holds its
 * items in the order given and nests their dictionaries inside its own, and the "kind" entry tells
 * the two shapes apart. The extension base class returns no attachments until a subclass overrides
 * it.
 */
#include "platform/kits/diagcollector/KQDiagnosticExtension.h"

#include "platform/core/KQFormat.h"

KQ_REGISTER_CLASS(KQDiagnosticExtension)

std::shared_ptr<KQDiagnosticAttachmentItem> KQDiagnosticAttachmentItem::attachmentWithPathURL(std::string path) {
    // The constructor is protected, which std::make_shared could not reach, hence the plain new.
    return std::shared_ptr<KQDiagnosticAttachmentItem>(new KQDiagnosticAttachmentItem(std::move(path)));
}

std::string KQDiagnosticAttachmentItem::displayName() const {
    if (!displayName_.empty()) return displayName_;
    // For /logs/a.txt the last slash is at 5, so the name is the text from 6 on, a.txt. A path
    // without a slash is used whole; one ending in a slash gives an empty name.
    const auto slash = path_.find_last_of('/');
    return slash == std::string::npos ? path_ : path_.substr(slash + 1);
}

KQDictionary KQDiagnosticAttachmentItem::dictionaryRepresentation() const {
    return KQDictionary{{"kind", "item"}, {"path", path_}, {"displayName", displayName()}, {"shouldCompress", shouldCompress_}};
}

std::string KQDiagnosticAttachmentItem::description() const {
    return KQFormat("<%@: %@ (%@)>", className(), displayName(), path_);
}

std::shared_ptr<KQDiagnosticAttachmentGroup> KQDiagnosticAttachmentGroup::createWithNameRootURLAttachmentItems(
    std::string name, std::string rootPath, std::vector<KQDiagnosticAttachmentItemRef> items) {
    auto group = std::shared_ptr<KQDiagnosticAttachmentGroup>(new KQDiagnosticAttachmentGroup());
    group->name_ = std::move(name);
    group->root_ = std::move(rootPath);
    group->items_ = std::move(items);
    return group;
}

KQDictionary KQDiagnosticAttachmentGroup::dictionaryRepresentation() const {
    KQArray items;
    // Items are dereferenced without a check, so a group must not be given null items.
    for (const auto& item : items_) items.add(item->dictionaryRepresentation());
    return KQDictionary{{"kind", "group"}, {"name", name_}, {"root", root_}, {"items", items}};
}

std::string KQDiagnosticAttachmentGroup::description() const {
    return KQFormat("<%@: %@ (%lu items)>", className(), name_, static_cast<unsigned long>(items_.size()));
}

std::vector<KQDiagnosticAttachmentRef> KQDiagnosticExtension::attachmentsForParameters(const KQDictionary&) { return {}; }
