/*
 * Tries out whether a D-Bus session bus answers, by holding the opening conversation of a client
 * over plain sockets, with the waits on them bound to one deadline. BusAnswers() parses the
 * address list and opens its entries in order; the first that connects goes through the handshake,
 * and its result is final. Failures travel up as false, nullopt or an Opened value, without a
 * reason. The line reader and the message reader of the handshake share one receive buffer,
 * because a single read may bring in the start of what comes next.
 */
#include "platform/qt/session_bus_probe.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Declared here because POSIX leaves that to the program; it passes this process's environment on
// to a unixexec program.
extern char** environ;

namespace plat::qt {

namespace {

// ---- Addresses, as the bus library reads them

struct AddressEntry {
    // The entry "unix:path=/run/bus,guid=12" has the transport "unix" and the keys "path" and
    // "guid". Of a key given twice, the last value stays.
    std::string transport;
    std::map<std::string, std::string> keys;
};

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Undoes the %XX escapes in a value: "%2F" becomes 2 * 16 + 15 = 47, a slash. A percent sign
// without two hex digits after it makes the value malformed.
std::optional<std::string> Unescaped(const std::string& raw) {
    std::string value;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '%') {
            value += raw[i];
            continue;
        }
        // In "a%2" the sign is at 1 and the size is 3, so the second digit is lacking.
        if (i + 2 >= raw.size()) return std::nullopt;
        const int high = HexDigit(raw[i + 1]), low = HexDigit(raw[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        value += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return value;
}

// The entries of the list, empty ones left out; nullopt when one is
// malformed, since the bus library then refuses the whole list.
std::optional<std::vector<AddressEntry>> ParseAddresses(const std::string& addresses) {
    std::vector<AddressEntry> entries;
    size_t start = 0;
    while (start <= addresses.size()) {
        // With no further semicolon the end is the size of the text, start becomes one more than
        // that, and the loop is over.
        const size_t end = std::min(addresses.find(';', start), addresses.size());
        const std::string text = addresses.substr(start, end - start);
        start = end + 1;
        if (text.empty()) continue;
        const size_t colon = text.find(':');
        if (colon == std::string::npos || colon == 0) return std::nullopt;
        AddressEntry entry;
        entry.transport = text.substr(0, colon);
        size_t at = colon + 1;
        // An entry may have no pairs, as "autolaunch:" does. A comma at the very end is let pass;
        // an empty pair elsewhere has no equals sign and fails the list.
        while (at < text.size()) {
            const size_t comma = std::min(text.find(',', at), text.size());
            const std::string pair = text.substr(at, comma - at);
            at = comma + 1;
            const size_t equals = pair.find('=');
            // The first equals sign divides the pair, so a value may contain others or be empty,
            // but a key may not be empty.
            if (equals == std::string::npos || equals == 0) return std::nullopt;
            const std::optional<std::string> value = Unescaped(pair.substr(equals + 1));
            if (!value) return std::nullopt;
            entry.keys[pair.substr(0, equals)] = *value;
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

// A missing key and an empty value look the same here; where the difference matters, the callers
// look into keys themselves.
std::string KeyOf(const AddressEntry& entry, const char* key) {
    const auto it = entry.keys.find(key);
    return it == entry.keys.end() ? std::string() : it->second;
}

// ---- Waiting on a descriptor against the deadline

bool WaitFor(int fd, short events, BusClock::time_point deadline) {
    for (;;) {
        // Worked out anew on every turn, so that signals interrupting poll() cannot stretch the
        // wait. The cast rounds down: less than a millisecond left counts as the deadline.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - BusClock::now());
        if (left.count() <= 0) return false;
        pollfd p{fd, events, 0};
        const int ready = poll(&p, 1, static_cast<int>(left.count()));
        // An error or hang-up alone also wakes poll(), and is no success unless the event asked
        // for came with it.
        if (ready > 0) return (p.revents & events) != 0;
        if (ready < 0 && errno != EINTR) return false;
    }
}

// Carries on after partial sends until everything is out. Empty data succeeds at once, which
// ConnectTcp() relies on for plain tcp.
bool SendAll(int fd, const std::string& data, BusClock::time_point deadline) {
    size_t sent = 0;
    while (sent < data.size()) {
        // MSG_NOSIGNAL turns a closed peer into an error; without it SIGPIPE could end the whole
        // process.
        const ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!WaitFor(fd, POLLOUT, deadline)) return false;
        } else {
            return false;
        }
    }
    return true;
}

// Reads what has arrived onto buffer, waiting for it until the deadline;
// false at the deadline or at the end of the stream.
bool ReceiveMore(int fd, std::string& buffer, BusClock::time_point deadline) {
    for (;;) {
        char chunk[4096];
        // Read first and wait only if nothing is there, so bytes that have already arrived are
        // taken without a poll.
        const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
        if (n > 0) {
            buffer.append(chunk, static_cast<size_t>(n));
            return true;
        }
        if (n == 0) return false;
        if (errno == EINTR) continue;
        if ((errno != EAGAIN && errno != EWOULDBLOCK) || !WaitFor(fd, POLLIN, deadline)) return false;
    }
}

// ---- Connecting, one transport each

struct Stream {
    // A plain handle that copies freely and closes nothing by itself: whoever ends up holding the
    // stream has to call Close() once.
    int fd = -1;
    pid_t child = 0;  // unixexec: the program at the other end
    // Only a local socket can pass descriptors, so this decides whether the handshake negotiates
    // that.
    bool unixSocket = false;
};

void Close(Stream& stream) {
    if (stream.fd >= 0) close(stream.fd);
    if (stream.child > 0) {
        // The program is not asked to finish. It is waited for after the kill, as it would
        // otherwise remain a zombie for as long as this process runs.
        kill(stream.child, SIGKILL);
        while (waitpid(stream.child, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    // Reset to the empty state, in which a second Close() does nothing.
    stream = Stream{};
}

// A non-blocking connect that completes before the deadline.
bool ConnectBy(int fd, const sockaddr* address, socklen_t length, BusClock::time_point deadline) {
    if (connect(fd, address, length) == 0) return true;
    if (errno != EINPROGRESS && errno != EAGAIN) return false;
    if (!WaitFor(fd, POLLOUT, deadline)) return false;
    int error = 0;
    socklen_t size = sizeof error;
    // Becoming writable only says that the attempt is over; a refused connection does so too, and
    // SO_ERROR tells them apart.
    return getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
}

std::optional<Stream> ConnectUnix(const std::string& name, bool abstract, BusClock::time_point deadline) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const size_t offset = abstract ? 1 : 0;
    // Keeps one byte spare for a path's closing zero. With the 108 bytes Linux has, a path may
    // take 107 and an abstract name, which follows a zero byte, 106.
    if (name.empty() || name.size() + offset >= sizeof address.sun_path) return std::nullopt;
    std::memcpy(address.sun_path + offset, name.data(), name.size());
    // Counts only the bytes in use: in an abstract name every byte within the length is part of
    // the name, so trailing zeros would address another socket.
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + name.size());
    Stream stream;
    stream.unixSocket = true;
    stream.fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (stream.fd < 0 ||
        !ConnectBy(stream.fd, reinterpret_cast<const sockaddr*>(&address), length, deadline)) {
        Close(stream);
        return std::nullopt;
    }
    return stream;
}

// tcp: and nonce-tcp: (whose first bytes are the nonce from its file).
std::optional<Stream> ConnectTcp(const AddressEntry& entry, BusClock::time_point deadline) {
    std::string nonce;
    if (entry.transport == "nonce-tcp") {
        std::ifstream file(KeyOf(entry, "noncefile"), std::ios::binary);
        char bytes[16];
        // A file with fewer than 16 bytes fails the read, and the entry is given up before any
        // connection is made.
        if (!file.read(bytes, sizeof bytes)) return std::nullopt;
        nonce.assign(bytes, sizeof bytes);
    }
    std::string host = KeyOf(entry, "host");
    if (host.empty()) host = "localhost";
    const std::string port = KeyOf(entry, "port");
    const std::string family = KeyOf(entry, "family");
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    // No family, or one not known here, allows both kinds of address.
    hints.ai_family = family == "ipv4" ? AF_INET : family == "ipv6" ? AF_INET6 : AF_UNSPEC;
    hints.ai_flags = AI_ADDRCONFIG;
    addrinfo* found = nullptr;
    // The lookup takes no deadline and may overrun it. An empty port is turned down before it,
    // when there is no result to free.
    if (port.empty() || getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) return std::nullopt;
    std::optional<Stream> connected;
    // The addresses are tried in turn against the same deadline; the first to accept both the
    // connection and the nonce is kept.
    for (const addrinfo* each = found; each && !connected; each = each->ai_next) {
        Stream stream;
        stream.fd =
            socket(each->ai_family, each->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, each->ai_protocol);
        if (stream.fd >= 0 && ConnectBy(stream.fd, each->ai_addr, each->ai_addrlen, deadline) &&
            SendAll(stream.fd, nonce, deadline)) {
            connected = stream;
        } else {
            Close(stream);
        }
    }
    // Only now, since the loop reads its addresses out of this list.
    freeaddrinfo(found);
    return connected;
}

// unixexec: the program named, talking on its standard input and output.
std::optional<Stream> ConnectExec(const AddressEntry& entry) {
    const std::string path = KeyOf(entry, "path");
    if (path.empty()) return std::nullopt;
    std::vector<std::string> args;
    args.push_back(entry.keys.count("argv0") ? KeyOf(entry, "argv0") : path);
    // Stops at the first number missing: with argv1 and argv3 given, argv3 is not passed.
    for (int i = 1; entry.keys.count("argv" + std::to_string(i)); ++i) {
        args.push_back(KeyOf(entry, ("argv" + std::to_string(i)).c_str()));
    }
    std::vector<char*> argv;
    // These pointers lead into the strings of args, which must neither change nor go away before
    // the program is spawned.
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Both ends of the pair close on exec, but the copies made as descriptors 0 and 1 do not, so
    // the program inherits just those.
    posix_spawn_file_actions_adddup2(&actions, ends[1], 0);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    Stream stream;
    stream.unixSocket = true;
    stream.fd = ends[0];
    const int spawned = posix_spawnp(&stream.child, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While this copy stayed open, the program's exit would not show as the end of the stream.
    close(ends[1]);
    if (spawned != 0) {
        // After a failed spawn the process id is unspecified, and Close() would send its kill to
        // whatever it named.
        stream.child = 0;
        Close(stream);
        return std::nullopt;
    }
    // Set on this end alone, so that the program finds ordinary blocking descriptors.
    fcntl(stream.fd, F_SETFL, fcntl(stream.fd, F_GETFL) | O_NONBLOCK);
    return stream;
}

// BusAnswers() reads the outcomes as: shake hands with this one, try the next entry, or end the
// search with a no.
enum class Opened { kStream, kNext, kStartsABus };

// Opens the entry's transport, or says why not: an entry that cannot be
// reached leaves the next to be tried.
Opened Open(const AddressEntry& entry, const std::string& runtimeDir, BusClock::time_point deadline,
            Stream& stream) {
    // Stays empty for an unknown transport and for a unix entry without a usable key, and both
    // then count as unreachable. Of several unix keys, path goes before abstract, and abstract
    // before runtime.
    std::optional<Stream> opened;
    if (entry.transport == "unix") {
        if (entry.keys.count("path")) {
            opened = ConnectUnix(KeyOf(entry, "path"), false, deadline);
        } else if (entry.keys.count("abstract")) {
            opened = ConnectUnix(KeyOf(entry, "abstract"), true, deadline);
        } else if (KeyOf(entry, "runtime") == "yes" && !runtimeDir.empty()) {
            opened = ConnectUnix(runtimeDir + "/bus", false, deadline);
        }
    } else if (entry.transport == "tcp" || entry.transport == "nonce-tcp") {
        opened = ConnectTcp(entry, deadline);
    } else if (entry.transport == "unixexec") {
        opened = ConnectExec(entry);
    } else if (entry.transport == "autolaunch") {
        return Opened::kStartsABus;
    }
    if (!opened) return Opened::kNext;
    stream = *opened;
    return Opened::kStream;
}

// ---- The handshake

// The next line of the authentication, without its CR LF.
std::optional<std::string> ReadLine(int fd, std::string& buffer, BusClock::time_point deadline) {
    for (;;) {
        // The buffer is searched before anything is received, as the last read may have brought
        // this line along. What follows the line is left for the next reader.
        const size_t end = buffer.find("\r\n");
        if (end != std::string::npos) {
            std::string line = buffer.substr(0, end);
            buffer.erase(0, end + 2);
            return line;
        }
        // A peer that sends more than 16384 bytes without a line end is given up.
        if (buffer.size() > 16384 || !ReceiveMore(fd, buffer, deadline)) return std::nullopt;
    }
}

// A method call to the bus itself, with at most one string argument, in the
// bus protocol's little-endian form.
class Message {
public:
    // The body is built first because the header states its length ahead of the fields.
    Message(uint32_t serial, const char* member, const char* argument) {
        std::string body;
        if (argument) {
            String(body, argument);
        }
        // Little-endian, a method call, no flags, protocol version 1.
        out_ = {'l', 1, 0, 1};
        U32(out_, static_cast<uint32_t>(body.size()));
        U32(out_, serial);
        U32(out_, 0);  // the header fields' length, set below
        Field(1, "o", "/org/freedesktop/DBus");
        Field(2, "s", "org.freedesktop.DBus");
        Field(3, "s", member);
        Field(6, "s", "org.freedesktop.DBus");
        if (argument) Field(8, "g", "s");
        // The length leaves out the 16 bytes before the fields and the padding after them, so it
        // is taken before the Align(). For Hello the fields end at 125, which gives 109, and the
        // padding then takes the message to 128 bytes.
        const auto fields = static_cast<uint32_t>(out_.size() - 16);
        for (int i = 0; i < 4; ++i) out_[12 + i] = static_cast<char>(fields >> (8 * i));
        Align(out_, 8);
        out_ += body;
    }
    const std::string& bytes() const { return out_; }

private:
    // Counts from the start of the string. That fits the body too, although it is built apart,
    // because it is joined on at a multiple of 8.
    static void Align(std::string& s, size_t n) {
        while (s.size() % n) s += '\0';
    }
    static void U32(std::string& s, uint32_t v) {
        Align(s, 4);
        for (int i = 0; i < 4; ++i) s += static_cast<char>(v >> (8 * i));
    }
    // The length leaves out the closing zero, which is sent all the same.
    static void String(std::string& s, const char* text) {
        U32(s, static_cast<uint32_t>(std::strlen(text)));
        s += text;
        s += '\0';
    }
    // A field is its code and a variant: the signature's length of 1, the signature, a zero, then
    // the value. A value of type g has a length of one unaligned byte instead of four.
    void Field(char code, const char* signature, const char* value) {
        Align(out_, 8);
        out_ += code;
        out_ += '\1';
        out_ += signature;
        out_ += '\0';
        if (signature[0] == 'g') {
            out_ += static_cast<char>(std::strlen(value));
            out_ += value;
            out_ += '\0';
        } else {
            String(out_, value);
        }
    }
    std::string out_;
};

// Reads messages until the reply (a return or an error) to the call with
// this serial has come: whether it was a return.
std::optional<bool> ReadReply(int fd, std::string& buffer, uint32_t serial, BusClock::time_point deadline) {
    constexpr size_t kLargestMessage = 1u << 27;
    for (;;) {
        // Sixteen bytes are enough to tell how long the whole message is.
        while (buffer.size() >= 16) {
            const bool little = buffer[0] == 'l';
            if (!little && buffer[0] != 'B') return std::nullopt;
            const auto u32 = [&](size_t at) {
                uint32_t v = 0;
                for (int i = 0; i < 4; ++i) {
                    const auto byte =
                        static_cast<uint8_t>(buffer[at + static_cast<size_t>(little ? i : 3 - i)]);
                    v |= static_cast<uint32_t>(byte) << (8 * i);
                }
                return v;
            };
            const size_t headerEnd = 16 + static_cast<size_t>(u32(12));
            // Fields of 109 bytes end at 125, rounded up to 128 where the body starts; the body's
            // length from offset 4 is added to that.
            const size_t total = ((headerEnd + 7) & ~size_t{7}) + u32(4);
            if (total > kLargestMessage) return std::nullopt;
            // An incomplete message stays in the buffer and is parsed again from its start once
            // more has arrived.
            if (buffer.size() < total) break;
            std::optional<uint32_t> replyTo;
            for (size_t at = 16; at < headerEnd;) {
                at = (at + 7) & ~size_t{7};
                if (at + 2 > headerEnd) break;
                const char code = buffer[at];
                const size_t signatureLength = static_cast<uint8_t>(buffer[at + 1]);
                const std::string signature = buffer.substr(at + 2, signatureLength);
                // Past the code, the signature's length byte, the signature and its closing zero.
                at += 3 + signatureLength;
                if (signature == "u") {
                    at = (at + 3) & ~size_t{3};
                    if (at + 4 > headerEnd) break;
                    // Field 5 holds the serial of the call that is being answered.
                    if (code == 5) replyTo = u32(at);
                    at += 4;
                } else if (signature == "s" || signature == "o") {
                    at = (at + 3) & ~size_t{3};
                    if (at + 4 > headerEnd) break;
                    at += 4 + u32(at) + 1;
                } else if (signature == "g") {
                    at += 1 + static_cast<uint8_t>(buffer[at]) + 1;
                } else {
                    // The size of any other type is not known here, so the walk ends with what it
                    // has found so far.
                    break;
                }
            }
            const char type = buffer[1];
            buffer.erase(0, total);
            // Type 2 is a return and 3 an error. Anything else, such as the signal a bus sends
            // about the name it has given, is dropped and the next message looked at.
            if (replyTo == serial && (type == 2 || type == 3)) return type == 2;
        }
        if (!ReceiveMore(fd, buffer, deadline)) return std::nullopt;
    }
}

// The stages the bus library and then the toolkit wait on, in order:
// authentication (and, on a local socket, descriptor passing), Hello, and
// the toolkit's first call, whether the accessibility bus runs.
bool Handshake(const Stream& stream, BusClock::time_point deadline) {
    std::string uid;
    // The user id goes out as the hex of its decimal digits: 1000 becomes "31303030".
    for (char c : std::to_string(getuid())) {
        static const char hex[] = "0123456789abcdef";
        uid += hex[static_cast<unsigned char>(c) >> 4];
        uid += hex[c & 15];
    }
    std::string buffer;
    // The protocol wants one zero byte ahead of the first command; it is built by count, since a
    // literal would end at it.
    if (!SendAll(stream.fd, std::string(1, '\0') + "AUTH EXTERNAL " + uid + "\r\n", deadline)) return false;
    const std::optional<std::string> answer = ReadLine(stream.fd, buffer, deadline);
    if (!answer) return false;
    // A bus that wants another mechanism has answered; which one the bus
    // library then agrees with it is its own affair.
    if (answer->rfind("REJECTED", 0) == 0) return true;
    if (answer->rfind("OK ", 0) != 0) return false;
    // Any line will do as the answer, agreement or error, because only the wait for it is being
    // tried.
    if (stream.unixSocket &&
        (!SendAll(stream.fd, "NEGOTIATE_UNIX_FD\r\n", deadline) || !ReadLine(stream.fd, buffer, deadline))) {
        return false;
    }
    // BEGIN gets no reply, so the first call goes out along with it. Hello has to succeed: an
    // error fails the comparison just as a missing reply does.
    if (!SendAll(stream.fd, "BEGIN\r\n" + Message(1, "Hello", nullptr).bytes(), deadline) ||
        ReadReply(stream.fd, buffer, 1, deadline) != true) {
        return false;
    }
    // Here an error counts as an answer too, since what matters is that a reply came in time.
    return SendAll(stream.fd, Message(2, "NameHasOwner", "org.a11y.Bus").bytes(), deadline) &&
           ReadReply(stream.fd, buffer, 2, deadline).has_value();
}

}  // namespace

bool BusAnswers(const std::string& addresses, BusClock::time_point deadline) {
    const std::optional<std::vector<AddressEntry>> entries = ParseAddresses(addresses);
    if (!entries) return false;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string runtimeDir = runtime ? runtime : "";
    // Only entries that cannot be opened are passed over. An empty list, or one with no entry left
    // to try, ends in false.
    for (const AddressEntry& entry : *entries) {
        Stream stream;
        switch (Open(entry, runtimeDir, deadline, stream)) {
            case Opened::kStartsABus:
                return false;
            case Opened::kNext:
                continue;
            case Opened::kStream: {
                const bool answers = Handshake(stream, deadline);
                // Closed whatever the outcome, which also ends a program started for unixexec.
                Close(stream);
                return answers;
            }
        }
    }
    return false;
}

}  // namespace plat::qt
