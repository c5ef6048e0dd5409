// A library preloaded into the IRC servers of the side-by-side benchmark (LD_PRELOAD): every
// TCP connection the server accepts sends without Nagle's delay (TCP_NODELAY), as the board's
// connections do. InspIRCd 3.15 and ngircd 26.1 have no setting for it, and without it a line
// sent while the last was unacknowledged waits for the caller's delayed ACK (tens of ms).
#include <dlfcn.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace {

using AcceptCall = int (*)(int, sockaddr*, socklen_t*);
using Accept4Call = int (*)(int, sockaddr*, socklen_t*, int);

// The routine of that name in the library after this one (the C library's).
template <class Call>
Call nextRoutine(const char* name) {
    return reinterpret_cast<Call>(dlsym(RTLD_NEXT, name));
}

// Sets TCP_NODELAY on `connection` when it is a TCP socket; anything else is left as it is.
int withoutDelay(int connection) {
    if (connection < 0) return connection;
    int protocol = 0;
    socklen_t size = sizeof protocol;
    if (getsockopt(connection, SOL_SOCKET, SO_PROTOCOL, &protocol, &size) == 0 &&
        protocol == IPPROTO_TCP) {
        const int on = 1;
        setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    return connection;
}

}  // namespace

extern "C" int accept(int listener, sockaddr* address, socklen_t* length) {
    static const AcceptCall next = nextRoutine<AcceptCall>("accept");
    return withoutDelay(next(listener, address, length));
}

extern "C" int accept4(int listener, sockaddr* address, socklen_t* length, int flags) {
    static const Accept4Call next = nextRoutine<Accept4Call>("accept4");
    return withoutDelay(next(listener, address, length, flags));
}
