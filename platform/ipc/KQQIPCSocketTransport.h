#pragma once

// The connection services across processes: one listening Unix socket per
// service name under "<root>/run/qipc/", links as connected sockets, the
// peer's identity from the kernel. Chosen by KQ_TRANSPORT=sockets; the
// in-process hub serves otherwise.
//
// A launch host may hand listening sockets over: KQ_SOCKET_FDS holds
// "service=fd" pairs separated by ";", and listening on such a service takes
// that descriptor instead of binding a new socket. KQ_ACCEPTED_FDS, in the
// same form, holds connections to those services the host accepted (and
// checked) before it started the process; they are served first.

#include <cstddef>

#include "platform/ipc/KQQIPCTransport.h"

namespace kq::detail {

// nullptr unless KQ_TRANSPORT is "sockets" (read once).
QIPCTransport* socketTransportIfSelected();
// The socket transport itself, whatever KQ_TRANSPORT says.
QIPCTransport& socketTransport();
// Links from clients to this process's services that are still open (idle
// exit waits for none); links this process opened are not counted.
std::size_t socketServedLinkCount();

}  // namespace kq::detail
