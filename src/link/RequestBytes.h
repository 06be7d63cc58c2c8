// The client's half of the request variant that ParseClientRequest reads back: the bytes each
// request goes out as after login, and sending them. Runs on the thread that owns the channel.
#pragma once

#include "link/Channel.h"
#include "link/PacketBuffer.h"
#include "link/ServerRequests.h"

namespace fw::link {

// The message byte and the fields. An open order goes out as its record stands (OpenOrder
// completes it first); `checksumValid` is the parser's verdict and is not sent.
PacketBuffer RequestBytes(const ClientRequest& request);

// One request through the channel's cipher. False when it could not be sent whole, or for a
// subscription whose count does not fit its int16.
bool Send(Channel& channel, const ClientRequest& request);

}  // namespace fw::link
