/*
 * Tries the host's addresses in turn with non-blocking sockets, sends PostgreSQL's encryption
 * request and waits for a reply. One clock and one deadline, started after the name lookup, cover
 * all addresses together. The result is false only when some address took the connection and none
 * answered.
 */
#include "platform/db/pg_probe.h"

#include <QElapsedTimer>
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int g_timeout = 10;

// Waits for `events` on `fd` until the deadline; true when they came.
bool waitFor(int fd, short events, const QElapsedTimer& clock, qint64 deadlineMs)
{
    for (;;) {
        // The time left is worked out anew on each round, so a wait interrupted by a signal
        // resumes without getting longer.
        const qint64 left = deadlineMs - clock.elapsed();
        if (left <= 0)
            return false;
        pollfd p{fd, events, 0};
        const int r = ::poll(&p, 1, int(left));
        if (r > 0)
            return true;
        if (r == 0)
            return false;
        if (errno != EINTR)
            return false;
    }
}
}  // namespace

int PostgresAnswerTimeout() { return g_timeout; }
// Zero or a negative number restores the default of 10 seconds.
void SetPostgresAnswerTimeout(int seconds) { g_timeout = seconds > 0 ? seconds : 10; }

bool PostgresServerAnswers(const QString& host, int port)
{
    if (host.startsWith('/'))
        return true;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    const QByteArray h = (host.isEmpty() ? QStringLiteral("localhost") : host).toUtf8();
    if (::getaddrinfo(h.constData(), QByteArray::number(port).constData(), &hints, &list) != 0 || !list)
        return true;  // the client library names the unknown host
    QElapsedTimer clock;
    clock.start();
    const qint64 deadline = qint64(g_timeout) * 1000;
    bool reached = false;  // some address took the connection
    bool answered = false;
    for (addrinfo* a = list; a && !answered && clock.elapsed() < deadline; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0)
            continue;
        int rc = ::connect(fd, a->ai_addr, a->ai_addrlen);
        bool connected = rc == 0;
        // Writable only means that the connection attempt has ended; SO_ERROR then tells whether
        // it succeeded.
        if (!connected && errno == EINPROGRESS && waitFor(fd, POLLOUT, clock, deadline)) {
            int err = 0;
            socklen_t len = sizeof err;
            connected = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
        }
        if (connected) {
            reached = true;
            // The encryption request: length 8, code 1234.5679; the server answers one byte.
            const unsigned char request[8] = {0, 0, 0, 8, 0x04, 0xd2, 0x16, 0x2f};
            if (::send(fd, request, sizeof request, MSG_NOSIGNAL) == ssize_t(sizeof request) && waitFor(fd, POLLIN, clock, deadline)) {
                char reply = 0;
                // A connection closed by the server (0 bytes) also counts as an answer; only a
                // receive error does not.
                answered = ::recv(fd, &reply, 1, 0) >= 0;
            }
        }
        ::close(fd);
    }
    ::freeaddrinfo(list);
    return answered || !reached;
}
