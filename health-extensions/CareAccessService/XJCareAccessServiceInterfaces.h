#pragma once

// The remote-view contract of the authorization view service: what the host
// calls on each principal controller and what the service calls back.

#include <vector>

#include "platform/core/KQError.h"
#include "platform/kits/healthinterface/XJCareAccessAuthorization.h"

// The host's side: told once per session how it ended (none: every sheet went through).
class XJCareAccessHostRemoteViewControllerInterface {
public:
    virtual ~XJCareAccessHostRemoteViewControllerInterface() = default;
    virtual void didFinishWithError(KQErrorRef error) = 0;
};

class XJCareAccessServiceRemoteAuthorizationViewControllerInterface {
public:
    virtual ~XJCareAccessServiceRemoteAuthorizationViewControllerInterface() = default;
    virtual void setRequestRecordPresentationRequests(XJAuthorizationRequestRecordRef record,
                                                      std::vector<XJAuthorizationPresentationRequestRef> requests) = 0;
    virtual void show() = 0;
};

class XJCareAccessServiceRemoteDocumentPickerViewControllerInterface {
public:
    virtual ~XJCareAccessServiceRemoteDocumentPickerViewControllerInterface() = default;
    virtual void setPromptSession(XJObjectAuthorizationPromptSessionRef session) = 0;
};

// The application state below which a session ends: the host is gone (or,
// for a request that asks it, no longer in front).
inline constexpr uint32_t XJCareAccessHostBoundDefault = 2;
inline constexpr uint32_t XJCareAccessHostBoundWhenBackgrounded = 4;
