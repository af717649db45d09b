/*
 * Pairs an update's descriptor with its progress and carries both through archives as nested
 * objects. The factory takes copies, so later changes to the caller's progress do not reach the
 * download, and copying a whole download goes through the same coding methods.
 */
#include "platform/kits/softwareupdate/QWZDownload.h"

#include "platform/core/KQFormat.h"
#include "platform/kits/softwareupdate/QWZModelCoding.h"

KQ_REGISTER_SECURE_CODING(QWZDownload)

std::shared_ptr<QWZDownload> QWZDownload::init() { return std::shared_ptr<QWZDownload>(new QWZDownload()); }

std::shared_ptr<QWZDownload> QWZDownload::downloadWithDescriptorAndProgress(
    const std::shared_ptr<QWZDescriptor>& descriptor, const std::shared_ptr<QWZProgress>& progress) {
    auto d = init();
    if (descriptor) d->descriptor_ = descriptor->copyDescriptor();
    // copyProgress gives nullptr when archiving fails, so progress_ can be empty even though a
    // progress was passed in.
    if (progress) d->progress_ = progress->copyProgress();
    return d;
}

std::shared_ptr<QWZDownload> QWZDownload::initWithCoder(KQCoder& coder) {
    auto d = init();
    d->descriptor_ = coder.decodeObjectOfClassForKey<QWZDescriptor>("descriptor");
    d->progress_ = coder.decodeObjectOfClassForKey<QWZProgress>("progress");
    return d;
}

void QWZDownload::encodeWithCoder(KQCoder& coder) const {
    coder.encodeObjectForKey(KQValue(std::static_pointer_cast<KQObject>(descriptor_)), "descriptor");
    coder.encodeObjectForKey(KQValue(std::static_pointer_cast<KQObject>(progress_)), "progress");
}

// The round trip rebuilds the nested objects too, so the copy does not share its progress with
// this object.
std::shared_ptr<QWZDownload> QWZDownload::copyDownload() const { return qwz::detail::archiveCopy(*this); }

std::string QWZDownload::description() const {
    return KQFormat("Descriptor: %@\nProgress: %@", descriptor_, progress_);
}
