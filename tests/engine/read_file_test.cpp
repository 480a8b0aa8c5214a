// The engine's one whole-file reader, behind scene files and named resources.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "engine/services/resources.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

TEST(ReadFile, ReadsRegularFilesWhole) {
  testing_support::TempDir dir("hv-read");
  // The explicit length of 6 keeps what follows the zero byte; built from the literal alone, the
  // string would stop after "a". The bytes also cover a CR LF pair and 0xFF, so any text
  // translation on the way would show.
  const std::string bytes("a\0b\r\n\xFF", 6);
  std::ofstream(dir.path() / "data.bin", std::ios::binary) << bytes;
  // Starts non-empty, so the comparison below proves that the contents are replaced and not
  // appended to.
  std::string out = "old";
  EXPECT_EQ(hv::readFile(dir.path() / "data.bin", out), "");
  EXPECT_EQ(out, bytes);
  std::ofstream(dir.path() / "empty.txt").close();
  // out still holds the six bytes of the first read, so an empty file has to clear it and still
  // count as a success.
  EXPECT_EQ(hv::readFile(dir.path() / "empty.txt", out), "");
  EXPECT_EQ(out, "");
}

TEST(ReadFile, RefusesWhatItMustNotReadAndLeavesTheOutputAlone) {
  testing_support::TempDir dir("hv-read");
  // One byte over 1 MB, 1048577 in all: refused at a limit of 1 << 20 and read whole at 2 << 20
  // further down.
  std::ofstream(dir.path() / "big.txt") << std::string((1 << 20) + 1, 'x');
  fs::create_directory(dir.path() / "folder");
  ASSERT_EQ(mkfifo((dir.path() / "pipe").c_str(), 0600), 0);  // reading it would block for good
  struct Case {
    const char* name;
    std::size_t limit;
    const char* why;
  };
  const Case cases[] = {
      {"missing.txt", std::size_t(-1), "cannot read the file"},
      {"folder", std::size_t(-1), "not a regular file"},
      {"pipe", std::size_t(-1), "not a regular file"},
      {"big.txt", std::size_t(1) << 20, "larger than 1 MB"},
  };
  for (const Case& c : cases) {
    std::string out = "kept";
    EXPECT_EQ(hv::readFile(dir.path() / c.name, out, c.limit), c.why) << c.name;
    EXPECT_EQ(out, "kept") << c.name;
  }
  std::string out;
  EXPECT_EQ(hv::readFile(dir.path() / "big.txt", out, std::size_t(2) << 20), "");
  EXPECT_EQ(out.size(), (std::size_t(1) << 20) + 1);
}

TEST(ReadFile, ResourcesLoadTextThroughIt) {
  testing_support::TempDir dir("hv-read");
  std::ofstream(dir.path() / "Database.json") << R"({"hideAds": true})";
  // A pipe exists under a name that loadText can find, so nullopt here comes from the refusal to
  // read it and not from a missing file.
  ASSERT_EQ(mkfifo((dir.path() / "Pipe.json").c_str(), 0600), 0);
  hv::Resources r(dir.path());
  EXPECT_EQ(r.loadText("Database"), std::optional<std::string>(R"({"hideAds": true})"));
  EXPECT_EQ(r.loadText("Pipe"), std::nullopt);
  EXPECT_EQ(r.loadText("Missing"), std::nullopt);
}

}  // namespace
