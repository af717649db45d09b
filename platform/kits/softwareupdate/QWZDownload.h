/*
 * Declares a mutable, archivable pair of descriptor and progress, either of which may be null.
 * Instances come from the static factories as shared pointers, which copying relies on because it
 * asks the object for its own shared pointer.
 */
#pragma once
// An update's descriptor together with its progress.

#include <memory>
#include <string>

#include "platform/archive/KQSecureCoding.h"
#include "platform/core/KQObject.h"
#include "platform/kits/softwareupdate/QWZDescriptor.h"
#include "platform/kits/softwareupdate/QWZProgress.h"

class QWZDownload : public KQObject, public KQSecureCoding {
    KQ_CLASS(QWZDownload, KQObject)

public:
    static std::shared_ptr<QWZDownload> init();
    // Holds copies of both; a nil argument stays nil.
    static std::shared_ptr<QWZDownload> downloadWithDescriptorAndProgress(const std::shared_ptr<QWZDescriptor>& descriptor,
                                                                         const std::shared_ptr<QWZProgress>& progress);
    static std::shared_ptr<QWZDownload> initWithCoder(KQCoder& coder);
    void encodeWithCoder(KQCoder& coder) const override;

    // The returned reference is to the member itself, so a later setDescriptor changes what it
    // refers to; copy the pointer to keep the old descriptor.
    const std::shared_ptr<QWZDescriptor>& descriptor() const { return descriptor_; }
    void setDescriptor(std::shared_ptr<QWZDescriptor> v) { descriptor_ = std::move(v); }
    const std::shared_ptr<QWZProgress>& progress() const { return progress_; }
    // Shares the object passed in, unlike downloadWithDescriptorAndProgress, which stores a copy.
    void setProgress(std::shared_ptr<QWZProgress> v) { progress_ = std::move(v); }

    std::shared_ptr<QWZDownload> copyDownload() const;
    std::shared_ptr<KQObject> copy() const override { return copyDownload(); }
    std::string description() const override;

protected:
    QWZDownload() = default;

private:
    std::shared_ptr<QWZDescriptor> descriptor_;
    std::shared_ptr<QWZProgress> progress_;
};
