#pragma once
// The user's end of a pseudo-terminal: what the terminal showed, read as it comes, and keys
// typed into it. The classes that start a session on the terminal derive from it.
#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace orvak_test {

class CTerminalScreen {
 public:
  CTerminalScreen() = default;
  ~CTerminalScreen() {
    if (master_ >= 0) close(master_);
  }
  CTerminalScreen(const CTerminalScreen&) = delete;
  CTerminalScreen& operator=(const CTerminalScreen&) = delete;

  // What the terminal showed.
  const std::string& Screen() const { return screen_; }
  // Reads the terminal until it shows `text` after the first `from` bytes; false after
  // `seconds`.
  bool WaitFor(const std::string& text, int seconds, std::size_t from = 0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (screen_.find(text, from) == std::string::npos) {
      if (std::chrono::steady_clock::now() > end) return false;
      Read();
    }
    return true;
  }
  void Type(const std::string& keys) {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

 protected:
  // Takes in what the terminal shows within 50 ms.
  void Read() {
    pollfd p = {master_, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) return;
    char buf[4096];
    const ssize_t n = read(master_, buf, sizeof buf);
    if (n > 0)
      screen_.append(buf, static_cast<std::size_t>(n));
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the terminal is closed
  }

  int master_ = -1;

 private:
  std::string screen_;
};

}  // namespace orvak_test
