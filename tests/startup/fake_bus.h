// Session buses that misbehave, for the start-up tests: each listens where a
// bus would and goes silent at one stage of a client's connection, for every
// client, until it is destroyed.
#pragma once

#include <memory>
#include <string>

namespace tdtest {

enum class BusStall {
    kAtOnce,      // takes the connection and never writes
    kAfterAuth,   // answers the authentication line, then nothing
    kAfterHello,  // answers through Hello, then no call
};

enum class BusListens { kUnixPath, kUnixAbstract, kTcp };

class FakeBus {
public:
    FakeBus(BusStall stall, BusListens listens);
    ~FakeBus();
    FakeBus(const FakeBus&) = delete;
    FakeBus& operator=(const FakeBus&) = delete;

    // The bus address that names it, as DBUS_SESSION_BUS_ADDRESS does.
    const std::string& address() const { return address_; }

private:
    struct State;
    std::string address_;
    std::unique_ptr<State> state_;
};

}  // namespace tdtest
