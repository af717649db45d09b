#pragma once

// The archived record of the session under way, so that a session cut
// short is scheduled again where it stood. Written as one atomic file
// write without file protection; the URL is archived as its text.

#include <memory>

#include "platform/archive/KQSecureCoding.h"
#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQURL.h"
#include "platform/kits/twinsync/XTYSyncSession.h"

class XTDResumeContext : public KQObject, public KQSecureCoding {
    KQ_CLASS(XTDResumeContext, KQObject)

public:
    // Creates the URL's parent directory (errors ignored).
    static std::shared_ptr<XTDResumeContext> initWithURL(const KQURL& url);
    static std::shared_ptr<XTDResumeContext> initWithCoder(KQCoder& coder);
    void encodeWithCoder(KQCoder& coder) const override;
    static bool supportsSecureCoding() { return true; }

    // The storage directory's "resumeContext.dat".
    static KQURL defaultURL();
    // The context archived at `url`, or a new empty one when there is none.
    static std::shared_ptr<XTDResumeContext> contextWithURL(const KQURL& url);

    // Removes the file (errors ignored) and forgets the session.
    void reset();
    // False, with `error` filled, when the archive or the write failed.
    bool save(KQErrorRef* error);

    const KQURL& URL() const { return url_; }
    const XTYSyncSessionRef& syncSession() const { return syncSession_; }
    void setSyncSession(XTYSyncSessionRef session) { syncSession_ = std::move(session); }

    std::string description() const override;

protected:
    explicit XTDResumeContext(KQURL url) : url_(std::move(url)) {}

private:
    KQURL url_;
    XTYSyncSessionRef syncSession_;
};
