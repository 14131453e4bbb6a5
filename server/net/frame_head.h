#pragma once

#include "platform/docdb/wire/frame_head.h"

namespace server::net {

using docdb::wire::FrameHead;

// The envelope of a request frame: what the main thread needs to queue and route it.
inline FrameHead readFrameHead(const QByteArray &frame)
{
    return docdb::wire::readFrameHead(frame, docdb::wire::FrameReach::envelope);
}

} // namespace server::net
