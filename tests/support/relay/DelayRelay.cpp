// kvd_delay_relay LISTEN_PORT TARGET_PORT DELAY_MS: a relay on the loopback that holds every
// chunk of bytes DELAY_MS before passing it on, each way, as a network between two computers
// delays them: the tests and benchmarks of a share reached over a slower network mount their
// client through it. Each connection made to 127.0.0.1:LISTEN_PORT is joined to a connection of
// its own to 127.0.0.1:TARGET_PORT; the relay runs until it is ended.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// One direction of a joined pair: what came from `from`, held until its time, for `to`.
struct SWay {
    int from = -1, to = -1;
    std::deque<std::pair<Clock::time_point, std::string>> held;
    bool ended = false; // from closed: to is shut for writing once nothing is held
};

sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

int Connect(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = Loopback(port);
    if (fd < 0 ||
        ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

bool WriteAll(int fd, const std::string &bytes) {
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Passes on what is due; the milliseconds until the next chunk is (-1: none held).
int PassOn(std::vector<SWay> &ways) {
    int wait = -1;
    const Clock::time_point now = Clock::now();
    for (SWay &way : ways) {
        while (!way.held.empty() && way.held.front().first <= now) {
            WriteAll(way.to, way.held.front().second);
            way.held.pop_front();
        }
        if (!way.held.empty()) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(way.held.front().first - now)
                    .count() +
                1;
            wait = wait < 0 ? static_cast<int>(left) : std::min(wait, static_cast<int>(left));
        } else if (way.ended && way.to >= 0) {
            ::shutdown(way.to, SHUT_WR);
            way.to = -1;
        }
    }
    return wait;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: kvd_delay_relay LISTEN_PORT TARGET_PORT DELAY_MS\n");
        return 2;
    }
    const int listenPort = std::atoi(argv[1]), targetPort = std::atoi(argv[2]);
    const auto delay = std::chrono::milliseconds(std::atoi(argv[3]));
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const sockaddr_in address = Loopback(listenPort);
    if (listener < 0 ||
        ::bind(listener, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(listener, 16) != 0) {
        std::perror("kvd_delay_relay");
        return 1;
    }
    std::vector<SWay> ways;
    for (;;) {
        const int wait = PassOn(ways);
        std::vector<pollfd> polled{{listener, POLLIN, 0}};
        for (const SWay &way : ways)
            polled.push_back({way.ended ? -1 : way.from, POLLIN, 0});
        if (::poll(polled.data(), polled.size(), wait) < 0)
            continue;
        if (polled[0].revents & POLLIN) {
            const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            const int target = client >= 0 ? Connect(targetPort) : -1;
            if (target >= 0) {
                ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
                ways.push_back(SWay{client, target, {}, false});
                ways.push_back(SWay{target, client, {}, false});
            } else if (client >= 0) {
                ::close(client);
            }
        }
        for (size_t i = 0; i + 1 < polled.size() && i < ways.size(); ++i) {
            if (!(polled[i + 1].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buffer[65536];
            const ssize_t n = ::read(ways[i].from, buffer, sizeof buffer);
            if (n > 0)
                ways[i].held.emplace_back(Clock::now() + delay,
                                          std::string(buffer, static_cast<size_t>(n)));
            else
                ways[i].ended = true;
        }
    }
}
