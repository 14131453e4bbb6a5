#include "password_deriver.h"

#include "derivation_frames.h"

#include <QLoggingCategory>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <sodium.h>

extern char **environ;

namespace server {

namespace {

Q_LOGGING_CATEGORY(derivationLog, "orvanel.server.accounts")

using namespace derivation;

// Far beyond a derivation on a loaded machine: only a child that hangs is given up on.
constexpr time_t answerTimeoutSeconds = 60;

} // namespace

// A request frame, wiped when done with: it holds the password.
struct PasswordDeriver::Request {
    std::vector<unsigned char> bytes;
    // The length the answer must have, or 0 for a hash text of up to maxHashTextBytes - 1.
    std::size_t answerBytes = 0;

    Request(std::uint8_t op, std::size_t fieldsBytes, const QByteArray &password)
    {
        // Reserved whole, so that no copy of the password is left behind by a reallocation.
        bytes.reserve(1 + fieldsBytes + sizeof(std::uint32_t) + std::size_t(password.size()));
        bytes.push_back(op);
    }
    ~Request() { sodium_memzero(bytes.data(), bytes.size()); }

    void append(const void *data, std::size_t size)
    {
        const auto *from = static_cast<const unsigned char *>(data);
        bytes.insert(bytes.end(), from, from + size);
    }
    void appendPassword(const QByteArray &password)
    {
        const auto size = std::uint32_t(password.size());
        append(&size, sizeof size);
        append(password.constData(), size);
    }
};

QStringList PasswordDeriver::ownCommand()
{
    // The running binary even when its file was replaced by an upgrade meanwhile.
    return {QStringLiteral("/proc/self/exe"), QString::fromLatin1(childArgument)};
}

PasswordDeriver::PasswordDeriver(QStringList command) : m_command(std::move(command)) {}

PasswordDeriver::~PasswordDeriver()
{
    endChild(false);
}

std::optional<QByteArray> PasswordDeriver::newHash(const QByteArray &password)
{
    if (std::size_t(password.size()) > maxPasswordBytes)
        return std::nullopt;
    Request request(newHashOp, 0, password);
    request.appendPassword(password);
    return exchange(request);
}

std::optional<QByteArray> PasswordDeriver::derive(quint64 passes, quint64 memoryBytes, const QByteArray &salt,
                                                  const QByteArray &password)
{
    if (std::size_t(password.size()) > maxPasswordBytes || std::size_t(salt.size()) != saltBytes)
        return std::nullopt;
    Request request(deriveOp, sizeof passes + sizeof memoryBytes + saltBytes, password);
    const std::uint64_t fields[] = {passes, memoryBytes};
    request.append(fields, sizeof fields);
    request.append(salt.constData(), saltBytes);
    request.appendPassword(password);
    request.answerBytes = hashBytes;
    return exchange(request);
}

std::optional<QByteArray> PasswordDeriver::exchange(const Request &request)
{
    // A child that died since the last request is replaced before this one is lost to it.
    if (m_pid > 0 && ::waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
        m_pid = 0;
        endChild(false);
    }
    if (m_pid == 0 && !startChild())
        return std::nullopt;
    bool derived = false;
    QByteArray answer;
    if (const char *fault = sendAndRead(request, derived, answer)) {
        qCWarning(derivationLog).nospace() << "Derivation des mots de passe : " << fault
                                           << ", le processus est remplace a la prochaine demande";
        endChild(true);
        return std::nullopt;
    }
    if (!derived)
        return std::nullopt;
    return answer;
}

const char *PasswordDeriver::sendAndRead(const Request &request, bool &derived, QByteArray &answer)
{
    std::uint8_t status = 0;
    std::uint32_t size = 0;
    errno = 0;
    if (!writeFully(m_socket, request.bytes.data(), request.bytes.size()) || !readFully(m_socket, &status, sizeof status)
        || !readFully(m_socket, &size, sizeof size))
        return errno != 0 ? std::strerror(errno) : "processus termine";
    if (status == statusFailed)
        return size == 0 ? nullptr : "echec annonce avec des donnees";
    const bool expectedSize = request.answerBytes ? size == request.answerBytes : size > 0 && size < maxHashTextBytes;
    if (status != statusOk || !expectedSize)
        return "reponse invalide";
    answer.resize(qsizetype(size));
    if (!readFully(m_socket, answer.data(), size))
        return "reponse coupee";
    // A hash text is one NUL-free line of libsodium's form.
    if (request.answerBytes == 0 && (!answer.startsWith("$argon2id$") || answer.contains('\0')))
        return "texte de hachage invalide";
    derived = true;
    return nullptr;
}

bool PasswordDeriver::startChild()
{
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        qCWarning(derivationLog) << "Derivation des mots de passe : socketpair impossible :" << std::strerror(errno);
        return false;
    }
    const timeval timeout{answerTimeoutSeconds, 0};
    ::setsockopt(ends[0], SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(ends[0], SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    // The server's sockets and files are none of the child's business.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signalSet;
    sigemptyset(&signalSet);
    posix_spawnattr_setsigmask(&attributes, &signalSet);
    sigaddset(&signalSet, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &signalSet);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<QByteArray> arguments;
    for (const QString &argument : m_command)
        arguments.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    const int failure = argv.size() > 1 ? ::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ) : ENOENT;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(ends[1]);
    if (failure != 0) {
        ::close(ends[0]);
        qCWarning(derivationLog) << "Derivation des mots de passe : lancement impossible de" << m_command.value(0) << ":"
                                 << std::strerror(failure);
        return false;
    }
    m_pid = pid;
    m_socket = ends[0];
    return true;
}

void PasswordDeriver::endChild(bool kill)
{
    if (m_socket >= 0) {
        ::close(m_socket);
        m_socket = -1;
    }
    if (m_pid <= 0)
        return;
    // Without kill the child ends on the end of its input: it waits for a request whenever
    // no exchange is under way.
    if (kill)
        ::kill(m_pid, SIGKILL);
    while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    m_pid = 0;
}

} // namespace server
