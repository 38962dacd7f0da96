// Small helpers shared by the tests.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace tdtest {

// The test's own scratch directory (empty when the test starts).
std::string ScratchDir();
// A path inside it.
std::string Scratch(const std::string& name);
// Writes a file, making its directory; returns the path.
std::string WriteFile(const std::string& path, const std::string& content);
std::string ReadFile(const std::string& path);

// Polls pred until it holds or the timeout passes; returns whether it held.
bool WaitUntil(const std::function<bool()>& pred,
               std::chrono::milliseconds timeout = std::chrono::seconds(10));

}  // namespace tdtest
