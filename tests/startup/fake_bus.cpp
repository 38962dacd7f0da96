/*
 * Runs a minimal D-Bus server on its own thread, answering clients only as far as the chosen stall
 * allows. The constructor binds a socket, sets the address and starts the thread, whose poll loop
 * accepts clients, collects their bytes and hands them to Answer. Answer speaks the text
 * handshake, then replies to one binary message with HelloReply. The client list belongs to the
 * thread alone; State holds the descriptors it shares with the owner, so the destructor must join
 * the thread before closing them.
 */
#include "tests/startup/fake_bus.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

#include "tests/support/test_support.h"

namespace tdtest {

namespace {

// One client's connection, as far as the bus has read it.
struct Client {
    int fd = -1;
    std::string input;
    bool talking = true;    // still answering
    bool messages = false;  // past BEGIN: binary messages follow
};

uint32_t U32(const std::string& s, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(static_cast<uint8_t>(s[at + static_cast<size_t>(i)])) << (8 * i);
    return v;
}

void Align(std::string& s, size_t n) {
    while (s.size() % n) s += '\0';
}

// Alignment counts from the start of s, so a body built apart must later be joined at an aligned
// offset.
void PutU32(std::string& s, uint32_t v) {
    Align(s, 4);
    for (int i = 0; i < 4; ++i) s += static_cast<char>(v >> (8 * i));
}

// The bus's answer to Hello: the client's unique name.
std::string HelloReply(uint32_t serial) {
    const std::string name = ":1.1";
    std::string body;
    PutU32(body, static_cast<uint32_t>(name.size()));
    body += name + '\0';
    std::string m = {'l', 2, 1, 1};
    PutU32(m, static_cast<uint32_t>(body.size()));
    PutU32(m, 1);
    PutU32(m, 0);
    Align(m, 8);
    m += std::string{5, 1, 'u', 0};
    PutU32(m, serial);
    Align(m, 8);
    m += std::string{6, 1, 's', 0};
    PutU32(m, static_cast<uint32_t>(name.size()));
    m += name + '\0';
    Align(m, 8);
    m += std::string{8, 1, 'g', 0, 1, 's', 0};
    // The length counts from offset 16 and leaves out the final padding: with ":1.1" the fields
    // end at 47, giving 31, and the body starts at 48.
    const auto fields = static_cast<uint32_t>(m.size() - 16);
    for (int i = 0; i < 4; ++i) m[static_cast<size_t>(12 + i)] = static_cast<char>(fields >> (8 * i));
    Align(m, 8);
    return m + body;
}

void Answer(Client& client, BusStall stall) {
    const auto say = [&](const std::string& text) {
        // MSG_NOSIGNAL turns a write to a departed client into an error, where SIGPIPE would by
        // default end the test process.
        if (send(client.fd, text.data(), text.size(), MSG_NOSIGNAL) < 0) client.talking = false;
    };
    while (client.talking && !client.messages) {
        // A D-Bus client sends a nul byte ahead of its first line, which would keep that line from
        // matching AUTH.
        if (!client.input.empty() && client.input[0] == '\0') client.input.erase(0, 1);
        const size_t end = client.input.find("\r\n");
        if (end == std::string::npos) return;
        const std::string line = client.input.substr(0, end);
        client.input.erase(0, end + 2);
        if (line.rfind("AUTH", 0) == 0) {
            say("OK 0123456789abcdef0123456789abcdef\r\n");
            if (stall == BusStall::kAfterAuth) client.talking = false;
        } else if (line == "NEGOTIATE_UNIX_FD") {
            say("AGREE_UNIX_FD\r\n");
        } else if (line == "BEGIN") {
            client.messages = true;
        }
    }
    if (!client.talking || client.input.size() < 16) return;
    // The header is padded to a multiple of 8 before the body: a field array of 109 bytes ends at
    // 125, so the body starts at 128.
    const size_t headerEnd = 16 + U32(client.input, 12);
    if (client.input.size() < ((headerEnd + 7) & ~size_t{7}) + U32(client.input, 4)) return;
    // The first message is taken to be Hello without a look at its member; its serial, at offset
    // 8, ties the reply to the call.
    say(HelloReply(U32(client.input, 8)));
    client.talking = false;
}

}  // namespace

struct FakeBus::State {
    int listener = -1;
    int stop = -1;
    std::thread thread;
};

FakeBus::FakeBus(BusStall stall, BusListens listens) : state_(std::make_unique<State>()) {
    static int count = 0;
    const std::string name = tdtest::Scratch("fake-bus-" + std::to_string(++count));
    if (listens == BusListens::kTcp) {
        state_->listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // Port 0 lets the kernel pick a free port, which getsockname writes back into address.
        if (bind(state_->listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            getsockname(state_->listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("the fake bus found no port");
        }
        address_ = "tcp:host=127.0.0.1,port=" + std::to_string(ntohs(address.sin_port)) + ",family=ipv4";
    } else {
        state_->listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const bool abstract = listens == BusListens::kUnixAbstract;
        // An abstract name begins with a nul byte, so its text goes in one byte later; the limit
        // leaves a zero at the end for strlen.
        std::strncpy(address.sun_path + (abstract ? 1 : 0), name.c_str(), sizeof address.sun_path - 2);
        // Each byte within the length counts as part of an abstract name, so trailing nuls are
        // left out: 20 characters give 2 + 1 + 20 = 23.
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + (abstract ? 1 : 0) +
                                                   std::strlen(address.sun_path + (abstract ? 1 : 0)));
        if (bind(state_->listener, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
            throw std::runtime_error("the fake bus could not bind " + name);
        }
        address_ = (abstract ? "unix:abstract=" : "unix:path=") + name;
    }
    listen(state_->listener, 16);
    state_->stop = eventfd(0, EFD_CLOEXEC);
    state_->thread = std::thread([state = state_.get(), stall] {
        std::vector<Client> clients;
        for (;;) {
            std::vector<pollfd> wanted = {{state->stop, POLLIN, 0}, {state->listener, POLLIN, 0}};
            for (const Client& client : clients) wanted.push_back({client.fd, POLLIN, 0});
            if (poll(wanted.data(), wanted.size(), -1) < 0) continue;
            if (wanted[0].revents) break;
            // A client accepted below has no entry in wanted yet, so the read loop must stop at
            // those that were polled.
            const size_t polled = clients.size();
            if (wanted[1].revents) {
                const int fd = accept4(state->listener, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0) clients.push_back(Client{fd, "", stall != BusStall::kAtOnce, false});
            }
            for (size_t i = 0; i < polled; ++i) {
                if (!(wanted[i + 2].revents)) continue;
                char chunk[4096];
                const ssize_t n = recv(clients[i].fd, chunk, sizeof chunk, 0);
                if (n <= 0) {
                    close(clients[i].fd);
                    // Only marked here and erased after the loop, so that clients[i] keeps
                    // matching wanted[i + 2].
                    clients[i].fd = -1;
                    continue;
                }
                clients[i].input.append(chunk, static_cast<size_t>(n));
                Answer(clients[i], stall);
            }
            std::erase_if(clients, [](const Client& client) { return client.fd < 0; });
        }
        for (const Client& client : clients) close(client.fd);
    });
}

FakeBus::~FakeBus() {
    const uint64_t one = 1;
    // Without this wake-up the thread could stay in poll and the join would never return.
    if (write(state_->stop, &one, sizeof one) != sizeof one) std::terminate();
    state_->thread.join();
    close(state_->stop);
    close(state_->listener);
}

}  // namespace tdtest
