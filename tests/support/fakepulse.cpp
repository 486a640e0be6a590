// SPDX-License-Identifier: MIT
// A sound server that fails its clients, on a UNIX socket, for as long as it
// runs:
//   fakepulse silent SOCKET     accepts each connection and never answers
//   fakepulse closing SOCKET    closes each connection at once
//   fakepulse stalling SOCKET   answers the PulseAudio handshake (the
//                               authentication and the client's name), then
//                               reads nothing more and answers nothing
// The handshake is the native protocol's: frames of a 20-byte header (the
// length, the channel, two offset words, the flags; big-endian) and a
// payload, which for a command starts with its number and its tag as two
// tagged 32-bit values ('L').
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint32_t commandReply = 2;
constexpr uint32_t commandAuth = 8;
constexpr uint32_t commandSetClientName = 9;
// The protocol version the stalling server claims, with no shared memory.
constexpr uint32_t protocolVersion = 35;

void put32(std::string& out, uint32_t value)
{
    const uint32_t be = htonl(value);
    out.append(reinterpret_cast<const char*>(&be), 4);
}

uint32_t get32(const std::string& in, std::size_t at)
{
    uint32_t be;
    memcpy(&be, in.data() + at, 4);
    return ntohl(be);
}

// A reply packet: REPLY, the tag, one 32-bit value.
std::string reply(uint32_t tag, uint32_t value)
{
    std::string payload;
    payload += 'L';
    put32(payload, commandReply);
    payload += 'L';
    put32(payload, tag);
    payload += 'L';
    put32(payload, value);
    std::string frame;
    put32(frame, uint32_t(payload.size()));
    put32(frame, 0xFFFFFFFFu); // a packet, not a memory block
    put32(frame, 0);
    put32(frame, 0);
    put32(frame, 0);
    return frame + payload;
}

struct Client
{
    std::string in;
    bool stalled = false;
};

// Answers what the client has sent so far of its handshake; true once the
// handshake is over.
bool answer(int fd, Client& c)
{
    while (c.in.size() >= 20) {
        const uint32_t length = get32(c.in, 0);
        if (c.in.size() < 20 + length)
            return false;
        const std::string payload = c.in.substr(20, length);
        c.in.erase(0, 20 + length);
        if (payload.size() < 10 || payload[0] != 'L' || payload[5] != 'L')
            continue;
        const uint32_t command = get32(payload, 1);
        const uint32_t tag = get32(payload, 6);
        std::string out;
        if (command == commandAuth)
            out = reply(tag, protocolVersion);
        else if (command == commandSetClientName)
            out = reply(tag, 1); // the client's index
        if (!out.empty() && write(fd, out.data(), out.size()) != ssize_t(out.size()))
            return true;
        if (command == commandSetClientName)
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s silent|closing|stalling SOCKET\n", argv[0]);
        return 2;
    }
    const std::string mode = argv[1];
    signal(SIGPIPE, SIG_IGN);
    const int server = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (server < 0 || strlen(argv[2]) >= sizeof address.sun_path) {
        std::perror("socket");
        return 1;
    }
    strcpy(address.sun_path, argv[2]);
    unlink(argv[2]);
    if (bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || listen(server, 64) != 0) {
        std::perror("bind");
        return 1;
    }

    std::map<int, Client> clients;
    for (;;) {
        std::vector<pollfd> fds { { server, POLLIN, 0 } };
        for (const auto& [fd, c] : clients) {
            if (!c.stalled)
                fds.push_back({ fd, POLLIN, 0 });
        }
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            std::perror("poll");
            return 1;
        }
        for (const pollfd& p : fds) {
            if (!p.revents)
                continue;
            if (p.fd == server) {
                const int fd = accept(server, nullptr, nullptr);
                if (fd < 0)
                    continue;
                if (mode == "closing")
                    close(fd);
                else
                    clients[fd].stalled = mode == "silent";
                continue;
            }
            Client& c = clients[p.fd];
            char buffer[4096];
            const ssize_t n = read(p.fd, buffer, sizeof buffer);
            if (n <= 0) {
                close(p.fd);
                clients.erase(p.fd);
                continue;
            }
            c.in.append(buffer, std::size_t(n));
            c.stalled = answer(p.fd, c);
        }
    }
}
