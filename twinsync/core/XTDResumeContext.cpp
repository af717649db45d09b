#include "twinsync/core/XTDResumeContext.h"

#include "platform/archive/KQKeyedArchiver.h"
#include "platform/core/KQFormat.h"
#include "platform/fs/KQFileManager.h"
#include "platform/kits/twinsync/XTYDefines.h"
#include "twinsync/core/XTDFileManager.h"

KQ_REGISTER_SECURE_CODING(XTDResumeContext)

std::shared_ptr<XTDResumeContext> XTDResumeContext::initWithURL(const KQURL& url) {
    auto context = std::shared_ptr<XTDResumeContext>(new XTDResumeContext(url));
    XTDFileManager::createParentDirectoryOfURL(url);
    return context;
}

std::shared_ptr<XTDResumeContext> XTDResumeContext::initWithCoder(KQCoder& coder) {
    KQValue url = coder.decodeObjectOfClassForKey(KQValueClasses::string(), "URL");
    auto parsed = KQURL::URLWithString(url.stringValue());
    if (!parsed || !parsed->isFileURL()) return nullptr;
    auto context = std::shared_ptr<XTDResumeContext>(new XTDResumeContext(*parsed));
    context->syncSession_ = coder.decodeObjectOfClassForKey<XTYSyncSession>("syncSession");
    return context;
}

void XTDResumeContext::encodeWithCoder(KQCoder& coder) const {
    coder.encodeObjectForKey(url_.absoluteString(), "URL");
    if (syncSession_) coder.encodeObjectForKey(KQValue(syncSession_), "syncSession");
}

KQURL XTDResumeContext::defaultURL() {
    return XTDFileManager::defaultManager()->storageURL().URLByAppendingPathComponent("resumeContext.dat");
}

std::shared_ptr<XTDResumeContext> XTDResumeContext::contextWithURL(const KQURL& url) {
    auto data = KQFileManager::defaultManager()->contentsAtPath(url.path());
    std::shared_ptr<XTDResumeContext> context;
    if (data) {
        context = KQKeyedUnarchiver::unarchivedObjectOfClass(XTDResumeContext::kqClass(), *data)
                      .objectAs<XTDResumeContext>();
    }
    if (!context) {
        KQLogDefault(XTYDaemonLogFacility(), "No resume context at %{public}@.  Creating a new one.", url.path());
        return initWithURL(url);
    }
    KQLogDefault(XTYDaemonLogFacility(), "Successfully unarchived resume context");
    return context;
}

void XTDResumeContext::reset() {
    KQFileManager::defaultManager()->removeItemAtPath(url_.path(), nullptr);
    syncSession_.reset();
}

bool XTDResumeContext::save(KQErrorRef* error) {
    KQErrorRef failure;
    auto data = KQKeyedArchiver::archivedDataWithRootObject(
        KQValue(std::static_pointer_cast<KQObject>(std::const_pointer_cast<KQObject>(shared_from_this()))), &failure);
    bool saved = data && KQFileManager::defaultManager()->writeData(
                             *data, url_.path(), KQDataWritingAtomic | KQDataWritingFileProtectionNone, &failure);
    if (!saved && error) *error = failure;
    return saved;
}

std::string XTDResumeContext::description() const {
    return KQFormat("<%@ %p; URL=%@;\n\tsyncSession=%@>", className(), this, url_.path(),
                    syncSession_ ? syncSession_->description() : std::string("(null)"));
}
