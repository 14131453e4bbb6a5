#pragma once

#include <cstddef>
#include <cstdint>

// What crosses the socket between the server and its deriving child. Requests: one op byte,
// then the op's fields in host byte order (both ends run on one machine):
//   newHashOp: u32 password length, password
//   deriveOp:  u64 passes, u64 memory bytes, salt (saltBytes), u32 password length, password
// Answers: one status byte, u32 length, then the hash text (newHashOp) or the raw hash (deriveOp).
namespace server::derivation {

// The first argument that starts the server's binary as a deriving child.
inline constexpr char childArgument[] = "--derive-passwords";

inline constexpr std::uint8_t newHashOp = 'H';
inline constexpr std::uint8_t deriveOp = 'D';
inline constexpr std::uint8_t statusOk = 0;
// libsodium could not derive (out of memory); the child goes on.
inline constexpr std::uint8_t statusFailed = 1;

inline constexpr std::size_t maxPasswordBytes = 4096;
inline constexpr std::size_t saltBytes = 16;
inline constexpr std::size_t hashBytes = 32;
// crypto_pwhash_STRBYTES, its NUL included.
inline constexpr std::size_t maxHashTextBytes = 128;

// Whole transfers on a blocking descriptor, resumed after signals; false on end of file, error
// or timeout. Writes never raise SIGPIPE when the descriptor is a socket.
bool readFully(int fd, void *data, std::size_t size);
bool writeFully(int fd, const void *data, std::size_t size);

} // namespace server::derivation
