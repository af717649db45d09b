/*
 * Shows a voicemail in the contact header as a single call occurrence. The controller turns a
 * message into an occurrence dictionary, and generateDetailsView() hands the stored one to a
 * details view that builds its rows from it.
 */
#include "phone/Voicemail/XNVoicemailContactHeaderViewController.h"

#include "platform/stores/telephony/QYRecentCall.h"

KQ_REGISTER_CLASS(PHVoicemailCallDetailsView)
KQ_REGISTER_CLASS(XNVoicemailContactHeaderViewController)

std::shared_ptr<PHVoicemailCallDetailsView> PHVoicemailCallDetailsView::initWithCallOccurrence(KQDictionary occurrence) {
    auto view = std::shared_ptr<PHVoicemailCallDetailsView>(new PHVoicemailCallDetailsView());
    view->_initDetailsView();
    view->setCallOccurrence(std::move(occurrence));
    return view;
}

void PHVoicemailCallDetailsView::setCallOccurrence(KQDictionary occurrence) {
    // The flag makes the first call build the rows even for an empty dictionary, which equals the
    // default member. After that an equal dictionary changes nothing. The new value is stored
    // before loadSubviews(), so callOccurrences() already returns it.
    if (hasOccurrence_ && occurrence == callOccurrence_) return;
    hasOccurrence_ = true;
    callOccurrence_ = std::move(occurrence);
    loadSubviews();
}

std::shared_ptr<XNVoicemailContactHeaderViewController> XNVoicemailContactHeaderViewController::init() {
    return std::shared_ptr<XNVoicemailContactHeaderViewController>(new XNVoicemailContactHeaderViewController());
}

KQDictionary XNVoicemailContactHeaderViewController::callOccurrenceForVoicemail(const VMVoicemail& message) {
    return KQDictionary{{KQValue(kQYCallOccurrenceDateKey), KQValue(message.date())},
                        {KQValue(kQYCallOccurrenceCallStatusKey), KQValue(static_cast<uint64_t>(kQYCallStatusMissed))}};
}

std::shared_ptr<PHRecentCallDetailsView> XNVoicemailContactHeaderViewController::generateDetailsView() {
    return PHVoicemailCallDetailsView::initWithCallOccurrence(callOccurrence_);
}
