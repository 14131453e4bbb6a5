/*
 * Derives password hashes for a parent process, reading requests from standard input and answering
 * on standard output, one at a time, until the input ends. A request is an operation byte and its
 * fields, with the password last; an answer is a status byte, a length and the data. Integers
 * travel in native byte order, and nothing else may be written to standard output.
 */
#include "derivation_child.h"

#include "derivation_frames.h"

#include <csignal>
#include <cstring>
#include <unistd.h>

#include <sodium.h>

namespace server {

namespace {

using namespace derivation;

// The frame sizes must equal libsodium's, which reads and writes that many bytes whatever the
// buffers hold.
static_assert(saltBytes == crypto_pwhash_SALTBYTES);
static_assert(maxHashTextBytes == crypto_pwhash_STRBYTES);

constexpr int protocolFault = 2;

// The password of one request, wiped whichever way the request ends.
struct PasswordBuffer {
    unsigned char bytes[maxPasswordBytes];
    std::uint32_t size = 0;
    ~PasswordBuffer() { sodium_memzero(bytes, sizeof bytes); }
    // Clears just the bytes the last request filled; the destructor clears the whole buffer, also
    // after a partial read.
    void wipe() { sodium_memzero(bytes, size); }
    bool read()
    {
        // The size is checked before the bytes are read, so an oversized request cannot overrun
        // the buffer.
        return readFully(STDIN_FILENO, &size, sizeof size) && size <= maxPasswordBytes
            && readFully(STDIN_FILENO, bytes, size);
    }
};

bool sendAnswer(bool derived, const void *data, std::uint32_t size)
{
    const std::uint8_t status = derived ? statusOk : statusFailed;
    // A failed derivation is still answered, with length 0 and no data.
    if (!derived)
        size = 0;
    unsigned char frame[1 + sizeof size + maxHashTextBytes];
    frame[0] = status;
    std::memcpy(frame + 1, &size, sizeof size);
    std::memcpy(frame + 1 + sizeof size, data, size);
    const bool written = writeFully(STDOUT_FILENO, frame, 1 + sizeof size + size);
    sodium_memzero(frame, sizeof frame);
    return written;
}

bool serveNewHash(PasswordBuffer &password)
{
    if (!password.read())
        return false;
    // The limits of auth::hashPassword, so that every verifier has the same form.
    char text[crypto_pwhash_STRBYTES] = {};
    // libsodium draws the salt and writes it with the limits into the text, so the text alone is
    // enough to verify later.
    const bool derived = crypto_pwhash_str(text, reinterpret_cast<const char *>(password.bytes), password.size,
                                           crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE)
        == 0;
    password.wipe();
    return sendAnswer(derived, text, std::uint32_t(::strnlen(text, sizeof text - 1)));
}

bool serveDerive(PasswordBuffer &password)
{
    std::uint64_t passes = 0;
    std::uint64_t memoryBytes = 0;
    unsigned char salt[saltBytes];
    // This order is the wire format: passes, memory, salt, then the password's length and bytes.
    if (!readFully(STDIN_FILENO, &passes, sizeof passes) || !readFully(STDIN_FILENO, &memoryBytes, sizeof memoryBytes)
        || !readFully(STDIN_FILENO, salt, sizeof salt) || !password.read())
        return false;
    unsigned char hash[hashBytes];
    // crypto_pwhash refuses limits out of its bounds itself.
    const bool derived = crypto_pwhash(hash, sizeof hash, reinterpret_cast<const char *>(password.bytes), password.size,
                                       salt, passes, std::size_t(memoryBytes), crypto_pwhash_ALG_ARGON2ID13)
        == 0;
    password.wipe();
    const bool written = sendAnswer(derived, hash, sizeof hash);
    sodium_memzero(hash, sizeof hash);
    return written;
}

} // namespace

int servePasswordDerivations()
{
    // Ctrl-C reaches the whole process group; ignoring it lets the child finish its request and
    // stop when its input closes.
    std::signal(SIGINT, SIG_IGN);
    std::signal(SIGTERM, SIG_IGN);
    if (sodium_init() < 0)
        return 1;
    PasswordBuffer password;
    for (;;) {
        std::uint8_t op = 0;
        // An end of input between requests is the normal way out; inside a request it counts as a
        // fault.
        if (!readFully(STDIN_FILENO, &op, sizeof op))
            return 0;
        // False means a broken request or an answer that could not be written, not a failed
        // derivation.
        const bool served = op == newHashOp ? serveNewHash(password) : op == deriveOp ? serveDerive(password) : false;
        // Anything else is not the server speaking: the server sees the end and starts another.
        if (!served)
            return protocolFault;
    }
}

} // namespace server
