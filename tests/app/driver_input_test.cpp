// Hostile driver lines through the real executable: each gets exactly one JSON
// answer, ok:false with a reason, and the game answers the next line as before.
#include <gtest/gtest.h>

#include <string>

#include "app/driver.h"
#include "engine/core/log.h"
#include "support/driver_test.h"
#include "support/test_world.h"

namespace {

using nlohmann::json;

// One raw line to send and a piece of text its refusal must contain. Matching a piece ties each
// refusal to its own cause without fixing the whole wording.
struct BadLine {
  const char* name;
  std::string line;
  const char* mentions;
};

// The brackets balance, so only the depth of 100 against the limit of 64 can have it refused. It
// must stand above the table, which copies it during static initialization in order of definition.
const std::string kDeep = std::string(100, '[') + std::string(100, ']');

// Several numbers are picked to look harmless if they were cut to 32 bits: 4294967297 is 2^32 + 1
// and would become 1, and 4294967396 would become a width of 100. Others sit one step outside a
// limit, such as 10000001 frames or 1001 moves.
const BadLine kBadLines[] = {
    {"InvalidUtf8InAString", "{\"cmd\":\"scene\xFF\"}", "ill-formed UTF-8"},
    {"InvalidUtf8OutsideAString", "\xFF\xFE", "malformed JSON"},
    {"NumberBeyondADouble", R"({"cmd":"step","seconds":1e400})", "number overflow"},
    {"NestedWithoutEnd", kDeep, "nested deeper than 64"},
    {"NotAnObject", R"("scene")", "a command is a JSON object"},
    {"CommandNotAString", R"({"cmd":42})", "\"cmd\" must be a string"},
    {"NoCommand", R"({})", "\"cmd\" must be a string"},
    {"StepHugeSeconds", R"({"cmd":"step","seconds":1e300})", "\"seconds\" must be a number from 0 to"},
    {"StepNegativeSeconds", R"({"cmd":"step","seconds":-1})", "\"seconds\""},
    {"StepSecondsAsText", R"({"cmd":"step","seconds":"1"})", "\"seconds\""},
    {"StepTooManyFrames", R"({"cmd":"step","frames":10000001})", "\"frames\" must be a whole number from 0 to 10000000"},
    {"StepFramesBeyond64Bits", R"({"cmd":"step","frames":18446744073709551615})", "\"frames\""},
    {"StepHalfAFrame", R"({"cmd":"step","frames":2.5})", "\"frames\""},
    {"StepNoDt", R"({"cmd":"step","dt":0})", "\"dt\""},
    {"TreeDepthBeyondAnInt", R"({"cmd":"tree","depth":2147483648})", "\"depth\" must be a whole number"},
    {"TreeDepthMostNegativeInt", R"({"cmd":"tree","depth":-2147483648})", "\"depth\""},
    {"TreeDepthAsText", R"({"cmd":"tree","depth":"all"})", "\"depth\""},
    {"SetPrefIntBeyond32Bits", R"({"cmd":"setpref","key":"Probe","type":"int","value":4294967297})",
     "\"value\" must be a whole number from -2147483648 to 2147483647"},
    {"SetPrefFloatBeyondAFloat", R"({"cmd":"setpref","key":"Probe","type":"float","value":1e39})",
     "range of a float"},
    {"SetPrefMissingValue", R"({"cmd":"setpref","key":"Probe","type":"int"})", "\"value\""},
    {"StaticBeyond32Bits", R"({"cmd":"static","name":"General.CurrentLevel","value":4294967296})", "\"value\""},
    {"WindowWidthWrappingTo100", R"({"cmd":"window","width":4294967396,"height":720})", "\"width\""},
    {"WindowTooNarrow", R"({"cmd":"window","width":5,"height":720})", "\"width\""},
    {"TapFarBeyondAFloat", R"({"cmd":"tap","x":1e300,"y":0})", "\"x\""},
    {"DragWithoutAnEnd", R"({"cmd":"drag","x":10,"y":10,"toX":20})", "\"toY\""},
    {"DragNoMoves", R"({"cmd":"drag","x":10,"y":10,"toX":20,"toY":20,"moves":0})", "\"moves\""},
    {"DragTooManyMoves", R"({"cmd":"drag","x":10,"y":10,"toX":20,"toY":20,"moves":1001})", "\"moves\""},
    {"LogSinceNegative", R"({"cmd":"log","since":-1})", "\"since\""},
    {"AudioSinceAFraction", R"({"cmd":"audio","since":0.5})", "\"since\""},
    {"ComponentIndexBeyondAnInt", R"({"cmd":"get","path":"Splash","component":"Splash[99999999999]","field":"time"})",
     "brackets"},
    {"ComponentIndexNegative", R"({"cmd":"get","path":"Splash","component":"Splash[-1]","field":"time"})",
     "brackets"},
    {"CallArgBeyondAFloat", R"({"cmd":"call","path":"Splash","component":"Splash","method":"Close","arg":1e300})",
     "\"arg\""},
    {"SetFloatFieldBeyondAFloat", R"({"cmd":"set","path":"Splash","component":"Splash","field":"time","value":1e300})",
     "out of range"},
    {"LoadSceneNotAString", R"({"cmd":"load","scene":3})", "\"scene\" must be a string"},
    {"HoldWithoutDown", R"({"cmd":"hold","key":"Space"})", "\"down\""},
    {"ScreenshotNameWithNul", R"({"cmd":"screenshot","file":"shot\u0000.png"})", "NUL"},
};


class DriverInput : public testing_support::DriverTest {};

// All the lines go to one process, so a refusal that left damage behind would show in the lines
// after it.
TEST_F(DriverInput, EveryBadLineIsOneRefusalAndTheGameAnswersOn) {
  launch();
  for (const BadLine& c : kBadLines) {
    SCOPED_TRACE(c.name);
    // Sent as raw text, because many of these lines are not JSON and could not be built as a json
    // value.
    const json a = game->sendLine(c.line);
    // The default of true makes an answer without "ok" fail the check instead of passing as a
    // refusal.
    EXPECT_EQ(a.value("ok", true), false) << a.dump();
    const std::string error = a.value("error", "");
    EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
    // An extra answer to the bad line would show here as the answer to this one.
    EXPECT_EQ(scene(), "Splash");
  }
  // The refused setpref lines all name Probe, so a value that was stored in part, such as
  // 4294967297 wrapped to 1, would show here.
  EXPECT_EQ(pref("Probe"), 0);
  EXPECT_EQ(send({{"cmd", "static"}, {"name", "General.CurrentLevel"}})["value"], 0);
  EXPECT_EQ(game->quit(), 0);
}

// The counterpart of the refusals: values on or just inside a limit must be accepted and come back
// unchanged, not clamped or rounded off.
TEST_F(DriverInput, ValuesAtTheBoundsAreTakenWhole) {
  launch();
  send({{"cmd", "setpref"}, {"key", "Big"}, {"type", "int"}, {"value", 2147483647}});
  EXPECT_EQ(pref("Big"), 2147483647);
  // The LL suffix keeps the value in 64 bits until it is JSON, as 2147483648 alone does not fit a
  // 32-bit int.
  send({{"cmd", "setpref"}, {"key", "Small"}, {"type", "int"}, {"value", -2147483648LL}});
  EXPECT_EQ(pref("Small"), -2147483648LL);
  // The largest float is about 3.4e38, so 3e38 still fits while the 1e39 of the refusal table does
  // not.
  send({{"cmd", "setpref"}, {"key", "Wide"}, {"type", "float"}, {"value", 3e38}});
  EXPECT_FLOAT_EQ(pref("Wide").get<float>(), 3e38f);
  // Zero frames is a valid request that leaves the counter at 0. The next step then adds 0.5 /
  // 0.25 = 2 frames, so its answer is exactly 2.
  EXPECT_EQ(send({{"cmd", "step"}, {"frames", 0}})["frame"], 0);
  EXPECT_EQ(send({{"cmd", "step"}, {"seconds", 0.5}, {"dt", 0.25}})["frame"], 2);
  // Depth 0 gives the named object alone, without even an empty "children" entry.
  const json tree = send({{"cmd", "tree"}, {"path", "Canvas"}, {"depth", 0}})["tree"];
  ASSERT_EQ(tree.size(), 1u);
  EXPECT_FALSE(tree[0].contains("children"));
  // A depth far beyond any real nesting is no error.
  EXPECT_TRUE(send({{"cmd", "tree"}, {"depth", 1000000}})["tree"].is_array());
}

TEST_F(DriverInput, TextsInRefusalsAreEscapedAndCut) {
  launch();
  // The newline travels as a JSON escape, so the command still arrives as one line, and the driver
  // sees a real newline in the name.
  const std::string name = "two\nlines" + std::string(1 << 20, 'x');
  const json a = game->send(json{{"cmd", name}});
  const std::string error = a.value("error", "");
  EXPECT_EQ(a.value("ok", true), false);
  EXPECT_NE(error.find("unknown command 'two\\nlines"), std::string::npos) << error.substr(0, 200);
  // The answer is parsed by now, so a newline found here would be one the driver put into the text
  // itself. The name is over a million characters long, so a size below 200 shows that it was cut.
  EXPECT_EQ(error.find('\n'), std::string::npos);
  EXPECT_LT(error.size(), 200u);
  EXPECT_EQ(scene(), "Splash");
}

TEST_F(DriverInput, BlankLinesAreSkippedWithoutAnAnswer) {
  launch();
  // This sends a line of white space, an empty line and then a real command. If a blank line were
  // answered, that answer would be read here and have no scene.
  EXPECT_EQ(game->sendLine("  \t\r\n\n{\"cmd\":\"scene\"}").value("scene", ""), "Splash");
  // A second exchange shows that answers still match their commands, with no spare one waiting.
  EXPECT_EQ(send({{"cmd", "step"}, {"frames", 1}})["frame"], 1);
}

// Log lines carry texts from files as they are; the answer replaces what is not UTF-8.
TEST(DriverAnswers, ALogLineThatIsNotUtf8IsAnsweredAsValidJson) {
  // The driver runs inside the test here, without the executable, so its answer can be examined as
  // the exact text it returns.
  testing_support::TestWorld w;
  harvona::Driver driver(w.world());
  // The log is one instance shared by the whole process, so the number is taken just before the
  // warning to leave out earlier lines.
  const uint64_t since = hv::Log::instance().nextSeq();
  hv::logWarning("bad byte \xFF here");
  const std::string answer = driver.handleLine(R"({"cmd":"log","since":)" + std::to_string(since) + "}");
  // The parser throws on ill-formed UTF-8, so parsing is itself part of the check. The single bad
  // byte must come back as one U+FFFD.
  const json a = json::parse(answer);
  ASSERT_EQ(a["lines"].size(), 1u) << answer;
  EXPECT_EQ(a["lines"][0]["text"], "bad byte \uFFFD here");
}

// Only a driven run keeps a log of sounds; a world without one refuses the command.
TEST(DriverAnswers, AudioWithoutASoundLogIsARefusal) {
  testing_support::TestWorld w;
  harvona::Driver driver(w.world());
  // The refusal has to come back as an ordinary answer with ok false and a reason, since
  // handleLine's result is parsed directly.
  const json a = json::parse(driver.handleLine(R"({"cmd":"audio"})"));
  EXPECT_FALSE(a["ok"].get<bool>());
  EXPECT_NE(a["error"].get<std::string>().find("no sound log"), std::string::npos) << a.dump();
}

}  // namespace
