#include "platform/kits/softwareupdate/QWZDescriptor.h"

#include "platform/core/KQFormat.h"
#include "platform/core/KQString.h"
#include "platform/kits/softwareupdate/QWZDocumentation.h"
#include "platform/kits/softwareupdate/QWZModelCoding.h"
#include "platform/kits/softwareupdate/QWZUtilities.h"

using qwz::detail::decodeString;
using qwz::detail::optionalValue;

KQ_REGISTER_SECURE_CODING(QWZDescriptor)

std::shared_ptr<QWZDescriptor> QWZDescriptor::init() { return std::shared_ptr<QWZDescriptor>(new QWZDescriptor()); }

std::shared_ptr<QWZDescriptor> QWZDescriptor::initWithCoder(KQCoder& coder) {
    auto d = init();
    d->documentation_ = coder.decodeObjectOfClassForKey<QWZDocumentation>("documentation");
    d->productVersion_ = decodeString(coder, "productVersion");
    d->productBuildVersion_ = decodeString(coder, "productBuildVersion");
    d->documentationID_ = decodeString(coder, "documentationID");
    d->marketingVersion_ = decodeString(coder, "MarketingVersion");
    d->publisher_ = decodeString(coder, "publisher");
    d->productSystemName_ = decodeString(coder, "productSystemName");
    d->downloadSize_ = coder.decodeInt64ForKey("downloadSize");
    d->installationSize_ = coder.decodeInt64ForKey("installationSize");
    d->totalRequiredFreeSpace_ = coder.decodeInt64ForKey("TotalRequiredFreeSpace");
    d->userDidAcceptTermsAndConditions_ = coder.decodeBoolForKey("userDidAcceptTermsAndConditions");
    d->userInstallRequestType_ = coder.decodeIntegerForKey("userInstallRequestType");
    d->denialReasons_ = coder.decodeObjectOfClassForKey<KQError>("denialReasons");
    d->osName_ = decodeString(coder, "OSName");
    d->unarchivedSize_ = coder.decodeInt64ForKey("unarchivedSize");
    d->zudPrepareSize_ = coder.decodeInt64ForKey("zudPrepareSize");
    d->willProceedWithInstallation_ = coder.decodeBoolForKey("willProceedWithInstallation");
    d->isAwaitingAdmissionControlForInstallation_ = coder.decodeBoolForKey("isAwaitingAdmissionControlForInstallation");
    d->installTonightScheduled_ = coder.decodeBoolForKey("installTonightScheduled");
    d->displayTermsRequested_ = coder.decodeBoolForKey("displayTermsRequested");
    return d;
}

void QWZDescriptor::encodeWithCoder(KQCoder& coder) const {
    coder.encodeObjectForKey(KQValue(std::static_pointer_cast<KQObject>(documentation_)), "documentation");
    coder.encodeObjectForKey(optionalValue(productVersion_), "productVersion");
    coder.encodeObjectForKey(optionalValue(productBuildVersion_), "productBuildVersion");
    coder.encodeObjectForKey(optionalValue(documentationID_), "documentationID");
    coder.encodeObjectForKey(optionalValue(marketingVersion_), "MarketingVersion");
    coder.encodeObjectForKey(optionalValue(publisher_), "publisher");
    coder.encodeObjectForKey(optionalValue(productSystemName_), "productSystemName");
    coder.encodeInt64ForKey(downloadSize_, "downloadSize");
    coder.encodeInt64ForKey(installationSize_, "installationSize");
    coder.encodeInt64ForKey(totalRequiredFreeSpace_, "TotalRequiredFreeSpace");
    coder.encodeBoolForKey(userDidAcceptTermsAndConditions_, "userDidAcceptTermsAndConditions");
    coder.encodeIntegerForKey(userInstallRequestType_, "userInstallRequestType");
    coder.encodeObjectForKey(denialReasons_ ? KQValue(denialReasons_) : KQValue(), "denialReasons");
    coder.encodeObjectForKey(optionalValue(osName_), "OSName");
    coder.encodeInt64ForKey(unarchivedSize_, "unarchivedSize");
    coder.encodeInt64ForKey(zudPrepareSize_, "zudPrepareSize");
    coder.encodeBoolForKey(willProceedWithInstallation_, "willProceedWithInstallation");
    coder.encodeBoolForKey(isAwaitingAdmissionControlForInstallation_, "isAwaitingAdmissionControlForInstallation");
    coder.encodeBoolForKey(installTonightScheduled_, "installTonightScheduled");
    coder.encodeBoolForKey(displayTermsRequested_, "displayTermsRequested");
}

std::string QWZDescriptor::humanReadableUpdateName() const {
    if (documentation_) {
        if (auto name = documentation_->humanReadableUpdateName()) return *name;
    }
    if (osName_ && productVersion_) return KQFormat("%@ %@", *osName_, *productVersion_);
    return "Software Update";
}

namespace {

// A nil string sorts before any string; two nils are the same.
int compareOptional(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    if (!a || !b) return a ? 1 : (b ? -1 : 0);
    return KQString::compareNumeric(*a, *b);
}

}  // namespace

int QWZDescriptor::compare(const std::shared_ptr<const QWZDescriptor>& other) const {
    if (other.get() == this) return 0;
    if (!other) return 1;
    if (int c = compareOptional(productVersion_, other->productVersion_); c != 0) return c;
    return compareOptional(productBuildVersion_, other->productBuildVersion_);
}

std::shared_ptr<QWZDescriptor> QWZDescriptor::copyDescriptor() const { return qwz::detail::archiveCopy(*this); }

bool QWZDescriptor::isEqual(const KQObject& other) const {
    if (&other == this) return true;
    const auto* descriptor = dynamic_cast<const QWZDescriptor*>(&other);
    return descriptor && productVersion_ == descriptor->productVersion_ &&
           productBuildVersion_ == descriptor->productBuildVersion_;
}

uint64_t QWZDescriptor::hash() const {
    return KQString::hash(KQFormat("%@/%@", optionalValue(productVersion_), optionalValue(productBuildVersion_)));
}

std::string QWZDescriptor::description() const {
    const std::string indent(12, ' ');
    std::string text = "\n";
    auto line = [&](const std::string& s) { text += indent + s + "\n"; };
    line(KQFormat("terms: %s userInstallRequestType: %s installTonightScheduled: %s displayTermsRequested: %s",
                  KQString::yesNo(userDidAcceptTermsAndConditions_), QWZUserInstallRequestTypeName(userInstallRequestType_),
                  KQString::yesNo(installTonightScheduled_), KQString::yesNo(displayTermsRequested_)));
    line(KQFormat("HumanReadableUpdateName: %@", humanReadableUpdateName()));
    line(KQFormat("ProductVersion: %@", optionalValue(productVersion_)));
    line(KQFormat("ProductBuildVersion: %@", optionalValue(productBuildVersion_)));
    line(KQFormat("ProductSystemName: %@", optionalValue(productSystemName_)));
    line(KQFormat("Publisher: %@", optionalValue(publisher_)));
    line(KQFormat("DownloadSize: %lld", downloadSize_));
    line(KQFormat("PreparationSize: %lld", preparationSize()));
    line(KQFormat("InstallationSize: %lld", installationSize_));
    line(KQFormat("TotalRequiredFreeSpace: %lld", totalRequiredFreeSpace_));
    line(KQFormat("DocumentationID: %@", optionalValue(documentationID_)));
    line(KQFormat("MarketingVersion: %@", optionalValue(marketingVersion_)));
    line(KQFormat("CurrentDenialReasons: %@", denialReasons_));
    line(KQFormat("OSName: %@", optionalValue(osName_)));
    return text;
}
