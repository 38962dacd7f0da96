// The program on a Wayland desktop without X: it starts natively on the
// compositor, becomes the instance and plays what a later start hands over.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/program_driver.h"
#include "tests/support/test_support.h"

namespace {

using namespace tdtest;

class Wayland : public ProgramTest {};

TEST_F(Wayland, StartsNativelyAndTakesAHandOff) {
    ASSERT_EQ(std::getenv("DISPLAY"), nullptr) << "this test runs without an X display";
    const std::string errors = tdtest::Scratch("instance.err");
    const pid_t instance = Start({Tunedeck()}, {}, "", errors);
    ASSERT_TRUE(tdtest::WaitUntil([&] { return InstanceBlockExists() || !Alive(instance); }, 20s));
    ASSERT_TRUE(Alive(instance)) << "the program ended; it said: " << tdtest::ReadFile(errors);

    const std::string song = Song("a.wav");
    const Exit handOff = RunProgram({Tunedeck(), song});
    EXPECT_EQ(handOff.code, 0) << handOff.err;
    ASSERT_TRUE(WaitPlayed(1));
    EXPECT_EQ(PlayedSongs(), std::vector<std::string>{song});
    EXPECT_TRUE(Alive(instance));
    EXPECT_EQ(tdtest::ReadFile(errors), "");
    KillAndReap(instance);
}

}  // namespace
