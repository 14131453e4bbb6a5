/*
 * Repeats read, send or write until the requested byte count is reached, since one call on a
 * stream may move only part of it.
 */
#include "derivation_frames.h"

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace server::derivation {

bool readFully(int fd, void *data, std::size_t size)
{
    auto *bytes = static_cast<unsigned char *>(data);
    while (size > 0) {
        const ssize_t got = ::read(fd, bytes, size);
        if (got < 0 && errno == EINTR)
            continue;
        // Zero is end of file and leaves errno untouched, so a caller that clears errno first can
        // tell it from an error.
        if (got <= 0)
            return false;
        bytes += got;
        size -= std::size_t(got);
    }
    return true;
}

bool writeFully(int fd, const void *data, std::size_t size)
{
    const auto *bytes = static_cast<const unsigned char *>(data);
    bool socket = true;
    while (size > 0) {
        // A peer gone must come back as EPIPE, not as a signal that ends the whole server.
        ssize_t sent = socket ? ::send(fd, bytes, size, MSG_NOSIGNAL) : ::write(fd, bytes, size);
        // The first send finds out that the descriptor is no socket; the same bytes then go
        // through write for the rest of the call.
        if (sent < 0 && errno == ENOTSOCK && socket) {
            socket = false;
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        bytes += sent;
        size -= std::size_t(sent);
    }
    return true;
}

} // namespace server::derivation
