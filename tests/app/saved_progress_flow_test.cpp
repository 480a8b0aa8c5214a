// The real game on a save it cannot write: it plays on what the save holds, says
// once why nothing is saved, and the driver's writes answer that they were not.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/prefs/preferences.h"
#include "support/driver_test.h"

namespace fs = std::filesystem;

namespace {

// Checks what reaches the save file against what the running game holds. The tests open the same
// SQLite file directly, before the launch to prepare it or after the quit to read it, so their
// final values come from disk and not from the game's memory.
class SavedProgressFlow : public testing_support::DriverTest {
protected:
  fs::path saveFile() const { return fs::path(dataDir) / "prefs.sqlite3"; }

  std::vector<std::string> prefsErrors() {
    std::vector<std::string> out;
    const nlohmann::json answer = send({{"cmd", "log"}, {"since", 0}});
    for (const auto& line : answer["lines"])
      if (line["severity"] == "error" && line["text"].get<std::string>().starts_with("prefs:"))
        out.push_back(line["text"]);
    return out;
  }
};

}  // namespace

TEST_F(SavedProgressFlow, AFolderNamedLikeTheSavesWalKeepsTheSaveAndWritesAnswerNotSaved) {
  {
    // The inner block closes this store before the folder is made and the game opens the file.
    auto prefs = hv::openSqlitePreferences(saveFile());
    prefs->setInt("TotalScore", 4321);
    prefs->setInt("lvl_lockstate3", 0);
  }
  // SQLite puts its write-ahead log at the database's name plus "-wal"; a folder there keeps it
  // from opening that log.
  fs::create_directory(saveFile().string() + "-wal");
  launch();
  step(1);
  EXPECT_EQ(pref("TotalScore"), 4321);

  nlohmann::json answer =
      game->send({{"cmd", "setpref"}, {"key", "TotalScore"}, {"type", "int"}, {"value", 5}});
  EXPECT_EQ(answer.value("ok", true), false) << answer.dump();
  EXPECT_NE(answer.value("error", "").find("-wal is a folder"), std::string::npos) << answer.dump();
  EXPECT_EQ(pref("TotalScore"), 5);  // the run goes on with it

  const std::vector<std::string> errors = prefsErrors();
  // Exactly one, although a write was refused after the start as well.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("cannot be saved"), std::string::npos) << errors[0];
  EXPECT_EQ(game->quit(), 0);

  // The save must stay under its own name, not be set aside as a corrupt one.
  for (const auto& entry : fs::directory_iterator(dataDir))
    EXPECT_EQ(entry.path().filename().string().find(".corrupt-"), std::string::npos) << entry.path();
  fs::remove(saveFile().string() + "-wal");
  auto prefs = hv::openSqlitePreferences(saveFile());
  // The 5 lived only in the run; the file still has the 4321 written before the launch.
  EXPECT_EQ(prefs->getInt("TotalScore"), 4321);
  EXPECT_EQ(prefs->getInt("lvl_lockstate3"), 0);
}

TEST_F(SavedProgressFlow, AWriteThatIsSavedAnswersOk) {
  launch();
  send({{"cmd", "setpref"}, {"key", "TotalScore"}, {"type", "int"}, {"value", 77}});
  EXPECT_EQ(game->quit(), 0);
  EXPECT_EQ(hv::openSqlitePreferences(saveFile())->getInt("TotalScore"), 77);
}
