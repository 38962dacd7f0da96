// What the fault tests share: the instance's runtime directory, the
// processes below a process, and a peer on the instance's socket that
// speaks its frames by hand.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/remote/remote_protocol.h"

namespace faulttest {

namespace remote = plat::core::remote;

// $XDG_RUNTIME_DIR/tunedeck of this test.
std::string RuntimeDirectory();

std::vector<std::string> DirectoryNames(const std::string& dir);

// Processes whose parent is pid, and how many of them are zombies.
std::vector<pid_t> ChildrenOf(pid_t pid, int* zombies = nullptr);

// One connection to the running instance's socket.
class Peer {
public:
    Peer();
    ~Peer();
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;
    bool connected() const { return connected_; }
    void Send(const void* data, size_t size, int passFd = -1);
    // The reply's status, or nullopt when the instance hung up without one.
    std::optional<uint32_t> Reply();

    static PID InstancePid();
    static HWND InstanceWindow();

private:
    int fd_ = -1;
    bool connected_ = false;
};

// A well-formed request of WM_QUEUECMD with the command cmd to the
// instance's main window, without a block.
remote::Request QueueRequest(ULONG cmd);

}  // namespace faulttest
