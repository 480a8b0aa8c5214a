// Bad content through the real executable: a bad build list stops the start with
// its one line and a non-zero exit; a bad scene is one log line the driver can
// answer, and the game plays on in the scene it had.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/error_text.h"
#include "support/driver_test.h"
#include "support/temp_content.h"

namespace {

using nlohmann::json;
using testing_support::TempContent;

// The exit code stays at -1 when the program could not be started or did not end by a normal exit,
// such as on a signal. A normal exit gives 0 to 255, so -1 can't be mistaken for one.
struct Finished {
  int exitCode = -1;
  std::string output;  // standard output and error together
};

// The directory goes to the shell inside single quotes, so it may hold spaces but not a single
// quote. Input from /dev/null ends at once, and 2>&1 puts both outputs into the one pipe that is
// read here.
Finished startHeadless(const std::string& contentDir) {
  const std::string command =
      std::string(HARVONA_BINARY) + " --headless --content '" + contentDir + "' </dev/null 2>&1";
  Finished run;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return run;
  char chunk[4096];
  while (size_t n = fread(chunk, 1, sizeof chunk, p)) run.output.append(chunk, n);
  // The pipe is read to its end first, so a run with much output can't block on a full pipe while
  // pclose waits for it.
  const int status = pclose(p);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(BadBuildList, StopsTheStartWithOneLineAndAFailingExit) {
  struct Case {
    const char* name;
    std::string text;  // empty: a FIFO, which would block a plain read for good
    const char* mentions;
  };
  // In the first text 1e400 begins at column 23, the place the message must give. In the second
  // the literal is split after \xFF, since the a of "ash" is a hex digit and would be read as part
  // of the escape.
  const Case cases[] = {
      {"NumberBeyondADouble", R"({"scenes": ["Splash", 1e400]})", "line 1, column 23: a number beyond the range"},
      {"NotUtf8", "{\"scenes\": [\"Spl\xFF" "ash\"]}", "ill-formed UTF-8 byte; last read: '\"Spl\\xFF'"},
      {"Fifo", "", "build.json: not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempContent content;
    const std::string list = content.dir() + "/build.json";
    // mkfifo fails if the name is already taken, so the list has to go first.
    std::filesystem::remove(list);
    if (c.text.empty())
      ASSERT_EQ(mkfifo(list.c_str(), 0600), 0);
    else
      std::ofstream(list, std::ios::binary) << c.text;
    const Finished run = startHeadless(content.dir());
    EXPECT_NE(run.exitCode, 0) << run.output;
    size_t lines = 0, naming = 0;
    // Text after the last newline still counts as a line: find gives npos, substr takes the rest
    // and the loop ends. A closing newline adds no empty line.
    for (size_t at = 0; at < run.output.size();) {
      const size_t end = run.output.find('\n', at);
      const std::string line = run.output.substr(at, end - at);
      ++lines;
      // Escaping a line that is already printable changes nothing, so equality shows that no raw
      // control or ill-formed byte got out.
      EXPECT_EQ(hv::shownText(line, std::string::npos), line) << "not printable as it stands";
      if (line.find("build.json") != std::string::npos) {
        ++naming;
        EXPECT_NE(line.find(c.mentions), std::string::npos) << line;
      }
      at = end == std::string::npos ? run.output.size() : end + 1;
    }
    EXPECT_EQ(naming, 1u) << run.output;
    EXPECT_LE(lines, 2u) << run.output;  // and the line that nothing can be played
  }
}

class BadSceneUnderTheDriver : public testing_support::DriverTest {};

TEST_F(BadSceneUnderTheDriver, TheErrorLineIsAnsweredEscapedAndTheSceneStays) {
  TempContent content;
  content.addScene("Good", R"({"objects": [{"name": "Stays"}]})");
  content.addScene("NotUtf8", "{\"objects\": [{\"name\": \"Ro\xFFot\"}]}");
  // Inside the raw string \n is a JSON escape, so the object's name holds a real newline, followed
  // by 1048576 x's.
  content.addScene("LongName", R"({"objects": [{"name": "two\nlines)" + std::string(1 << 20, 'x') +
                                   R"(", "colour": 1}]})");
  game = std::make_unique<testing_support::DriverProcess>(dataDir, std::vector<std::string>{"--content", content.dir()});
  ASSERT_EQ(scene(), "Good");
  // Taken before the loads, so the later log query returns just the lines they caused.
  const uint64_t since = send({{"cmd", "log"}})["next"];
  for (const char* bad : {"NotUtf8", "LongName"}) {
    send({{"cmd", "load"}, {"scene", bad}});
    step(0.1);
    EXPECT_EQ(scene(), "Good");
    EXPECT_TRUE(active("Stays"));
  }
  const json lines = send({{"cmd", "log"}, {"since", since}})["lines"];
  // One line per failed load, in the order of the loads.
  ASSERT_EQ(lines.size(), 2u) << lines.dump();
  EXPECT_NE(lines[0]["text"].get<std::string>().find("scenes/NotUtf8.json: malformed JSON"), std::string::npos);
  EXPECT_NE(lines[0]["text"].get<std::string>().find("\\xFF"), std::string::npos);
  const std::string longName = lines[1]["text"];
  EXPECT_NE(longName.find("scenes/LongName.json: two\\nlinesxxx"), std::string::npos) << longName.substr(0, 200);
  EXPECT_NE(longName.find("...: unknown key 'colour'"), std::string::npos);
  EXPECT_LT(longName.size(), 300u);
  EXPECT_EQ(game->quit(), 0);
}

}  // namespace
