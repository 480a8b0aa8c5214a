// Opening web addresses with an outside program: only http and https, and no
// child is left behind once the program exits.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/services/services.h"

namespace {

// Children of this process; with `zombiesOnly`, those that exited but were
// not waited for.
int children(bool zombiesOnly) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream in(entry.path() / "stat");
    std::string line;
    if (!std::getline(in, line)) continue;
    // "pid (comm) state ppid ...": comm may hold spaces, so read after the last ')'.
    const auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 1));
    char state = 0;
    long ppid = 0;
    rest >> state >> ppid;
    if (ppid == getpid() && (!zombiesOnly || state == 'Z')) ++count;
  }
  return count;
}

TEST(UrlOpener, AProgramThatExitsAtOnceLeavesNoZombie) {
  ASSERT_EQ(children(false), 0);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(hv::openUrlWith("true", "https://example.com/" + std::to_string(i)));
  // A reaped child leaves the process table; one never waited for stays as Z.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (children(false) > 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(children(false), 0) << children(true) << " left as zombies";
}

TEST(UrlOpener, OnlyAProgramThatFailsIsReportedFailed) {
  std::atomic<int> failed{0}, succeeded{0};
  ASSERT_TRUE(hv::openUrlWith("false", "https://example.com/f", [&] { ++failed; }));
  ASSERT_TRUE(hv::openUrlWith("true", "https://example.com/t", [&] { ++succeeded; }));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while ((failed == 0 || children(false) > 0) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // a wrong report would come right after the reap
  EXPECT_EQ(failed, 1);
  EXPECT_EQ(succeeded, 0);
}

TEST(UrlOpener, RefusesWhatIsNotAWebAddressAndReportsAMissingProgram) {
  for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "https://", "https://a b", "-x https://a"})
    EXPECT_FALSE(hv::openUrlWith("true", url)) << url;
  EXPECT_FALSE(hv::openUrlWith("harvona-no-such-opener", "https://example.com"));
  EXPECT_EQ(children(false), 0);
}

}  // namespace
