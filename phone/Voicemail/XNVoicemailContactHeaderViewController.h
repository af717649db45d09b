#pragma once

// The contact page header of a voicemail: the details page's header over one
// occurrence, the voicemail's date with the missed-call status, and no
// recent call or delegate behind it. Main thread only.

#include <memory>

#include "phone/Recents/PHRecentCallDetailsView.h"
#include "phone/Recents/XNRecentsHeaderViewControllers.h"
#include "platform/kits/voicemail/VMVoicemail.h"

class PHVoicemailCallDetailsView : public PHRecentCallDetailsView {
    KQ_CLASS(PHVoicemailCallDetailsView, PHRecentCallDetailsView)

public:
    static std::shared_ptr<PHVoicemailCallDetailsView> initWithCallOccurrence(KQDictionary occurrence);
    const KQDictionary& callOccurrence() const { return callOccurrence_; }
    // Another dictionary rebuilds the rows.
    void setCallOccurrence(KQDictionary occurrence);
    std::vector<KQDictionary> callOccurrences() const override { return {callOccurrence_}; }

protected:
    PHVoicemailCallDetailsView() = default;

private:
    KQDictionary callOccurrence_;
    bool hasOccurrence_ = false;
};

class XNVoicemailContactHeaderViewController : public XNRecentsContactHeaderViewController {
    KQ_CLASS(XNVoicemailContactHeaderViewController, XNRecentsContactHeaderViewController)

public:
    static std::shared_ptr<XNVoicemailContactHeaderViewController> init();
    // The voicemail's occurrence: its date, missed.
    static KQDictionary callOccurrenceForVoicemail(const VMVoicemail& message);
    const KQDictionary& callOccurrence() const { return callOccurrence_; }
    void setCallOccurrence(KQDictionary occurrence) { callOccurrence_ = std::move(occurrence); }
    std::shared_ptr<PHRecentCallDetailsView> generateDetailsView() override;

protected:
    XNVoicemailContactHeaderViewController() = default;

private:
    KQDictionary callOccurrence_;
};
