// The frames of a message sent to a window of another process, and the
// socket that carries them. Inside the core only.
//
// The sender connects to the receiver's socket, writes one Request (with the
// given block's descriptor attached when mp1 points into one, or, for a
// small block given only to read, the block's bytes right after the
// request) and reads one Reply; each connection carries one message.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/types.h"

namespace plat::core::remote {

constexpr uint32_t kRequestMagic = 0x4D574454;  // "TDWM"
constexpr uint32_t kReplyMagic = 0x52574454;    // "TDWR"
constexpr uint32_t kVersion = 2;  // 1: the same without blocks sent inline

// The largest block sent as a copy of its bytes rather than as a descriptor:
// a copy of a small block costs less than mapping it on both sides.
constexpr uint32_t kMaxInlineBlock = 8192;

// How long a sender waits for the reply, and how long the receiver waits for
// a whole request once a connection is made.
constexpr int64_t kSendTimeoutMs = 5000;
constexpr int64_t kReadTimeoutMs = 2000;

struct Request {
    uint32_t magic;
    uint32_t version;
    uint32_t hwnd;
    uint32_t msg;
    uint64_t mp1;          // 0 unless hasBlock
    uint64_t mp2;
    uint64_t blockOffset;  // where mp1 points in the attached block
    uint32_t hasBlock;     // 1: one descriptor is attached; 2: the block's bytes follow
    uint32_t inlineSize;   // how many bytes follow, for hasBlock 2; else 0
    int64_t deadlineMs;    // CLOCK_MONOTONIC; handle it no later than this
};
static_assert(sizeof(Request) == 56, "the request frame has a fixed size");

enum Status : uint32_t {
    kDelivered = 0,  // the procedure ran; result holds its result
    kNoWindow = 1,   // no such top-level window, or it went away
    kRefused = 2,    // a message or parameter that is not taken from outside
    kDropped = 3,    // the deadline passed before it could be handled
};

struct Reply {
    uint32_t magic;
    uint32_t status;
    uint64_t result;
};
static_assert(sizeof(Reply) == 16, "the reply frame has a fixed size");

int64_t MonotonicMs();

// RuntimeDir()/win-<pid>.sock; empty when there is no runtime directory.
std::string SocketPath(PID pid);

// An address for path. A path too long for sun_path is reached through an
// open descriptor of its directory, which `dirFd` then holds until the
// caller has bound or connected (close it afterwards; -1 when unused).
bool MakeAddress(const std::string& path, sockaddr_un& addr, socklen_t& len, int& dirFd);

// The most descriptors one frame can carry (a request carries one at most).
constexpr size_t kMaxFrameDescriptors = 4;

// Writes size bytes in one message with the descriptors attached; true when
// all of it went.
bool SendFrame(int fd, const void* data, size_t size, std::span<const int> fds = {});

// Writes the frame and then the bytes of payload in one message; true when
// all of it went.
bool SendFrameWithPayload(int fd, const void* frame, size_t frameSize, const void* payload, size_t payloadSize);

}  // namespace plat::core::remote
