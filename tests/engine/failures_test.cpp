// How the engine reports what goes wrong: a throwing callback is one error line,
// a failure comes back as a Result, and a broken invariant stops with its place.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

#include "engine/core/assert.h"
#include "engine/core/component.h"
#include "engine/core/guarded.h"
#include "engine/core/log.h"
#include "engine/core/ref.h"
#include "engine/core/result.h"
#include "engine/core/scene_object.h"
#include "engine/render/png_file.h"
#include "support/temp_dir.h"

namespace {

TEST(GuardedCall, AThrowIsOneErrorLineAndTheCallerGoesOn) {
  // A body that runs through returns true and logs nothing; one that throws returns false and logs
  // one line. The colon and reason appear only when the exception has text, so a thrown int and an
  // empty message both end at "failed".
  struct Case {
    std::function<void()> body;
    bool returned;
    std::vector<std::string> errors;
  };
  const Case cases[] = {
      {[] {}, true, {}},
      {[] { throw std::runtime_error("the bolt sheared"); }, false, {"hitching failed: the bolt sheared"}},
      {[] { throw 42; }, false, {"hitching failed"}},
      {[] { throw std::runtime_error(""); }, false, {"hitching failed"}},
  };
  for (const Case& c : cases) {
    // Made anew for each case, so errors from one body cannot count towards the next.
    hv::LogCapture log;
    EXPECT_EQ(hv::guardedCall("hitching", c.body), c.returned);
    EXPECT_EQ(log.errors(), c.errors);
  }
}

TEST(GuardedCall, AnEngineCallerTagsTheLineWithItsModule) {
  hv::LogCapture log;
  EXPECT_FALSE(hv::guardedCall(hv::Module::Physics, "Gate.onTriggerEnter on 'Yard/Gate'",
                               [] { throw std::runtime_error("stuck"); }));
  EXPECT_EQ(log.errors(), std::vector<std::string>{"physics: Gate.onTriggerEnter on 'Yard/Gate' failed: stuck"});
}

TEST(GuardedCall, NamesTheCallOnlyWhenItFails) {
  hv::LogCapture log;
  // The call's name is passed as a callable, so its string is built only on demand: the counter
  // stays 0 after the success and reaches 1 after the throw.
  int named = 0;
  const auto what = [&] {
    ++named;
    return std::string("Plough.onUpdate on 'Field/Plough'");
  };
  EXPECT_TRUE(hv::guardedCall(what, [] {}));
  EXPECT_EQ(named, 0);
  EXPECT_FALSE(hv::guardedCall(what, [] { throw std::logic_error("no soil"); }));
  EXPECT_EQ(named, 1);
  EXPECT_EQ(log.errors(), std::vector<std::string>{"Plough.onUpdate on 'Field/Plough' failed: no soil"});
}

TEST(Result, CarriesAValueOrTheReasonItFailed) {
  const hv::Result<int> ok = 7;
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(*ok, 7);
  // Reading the error of a success is allowed and gives an empty string.
  EXPECT_EQ(ok.error(), "");

  const hv::Result<std::string> failed = hv::Failure{"the barn is locked"};
  EXPECT_FALSE(failed);
  EXPECT_EQ(failed.error(), "the barn is locked");
}

TEST(Result, ReadPngSaysWhyAFileDoesNotRead) {
  testing_support::TempDir dir;
  const std::string missing = (dir.path() / "none.png").string();
  const hv::Result<hv::RgbaImage> gone = hv::readPng(missing);
  EXPECT_FALSE(gone.ok());
  EXPECT_FALSE(gone.error().empty());

  // This file exists and opens, so the failure has to come from its contents, unlike the missing
  // file above.
  const std::string notPng = (dir.path() / "text.png").string();
  std::FILE* f = std::fopen(notPng.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("not a picture", f);
  std::fclose(f);
  EXPECT_FALSE(hv::readPng(notPng).ok());

  // One row of two RGBA pixels: opaque red, then blue at alpha 128. The second catches a round
  // trip that multiplies colour by alpha, since its 255 would come back as about 128.
  const hv::RgbaImage written{2, 1, {255, 0, 0, 255, 0, 0, 255, 128}};
  const std::string good = (dir.path() / "two.png").string();
  ASSERT_TRUE(hv::writePng(good, written));
  const hv::Result<hv::RgbaImage> read = hv::readPng(good);
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(read->width, 2);
  EXPECT_EQ(read->height, 1);
  EXPECT_EQ(read->pixels, written.pixels);
}

class BrokenInvariant : public testing::Test {
protected:
  void SetUp() override {
    // The death tests need a broken invariant to end the process. Skipping in SetUp also keeps the
    // test body from running.
    if (!hv::assertionsStop()) GTEST_SKIP() << "built with HARVONA_ASSERTS off: invariants are only logged";
    // This style runs the binary again for each death test instead of only forking, which matters
    // when other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
  }
};

TEST_F(BrokenInvariant, AComponentOutsideAWorldStopsAtItsPlace) {
  auto detached = std::make_unique<hv::SceneObject>("Template");
  hv::Component& c = detached->addComponent<hv::Component>();
  EXPECT_DEATH(c.world(), "engine/core/component\\.cpp:[0-9]+: broken invariant: object_ && object_->world\\(\\)");
}

TEST_F(BrokenInvariant, ADeadRefStopsInsteadOfReadingFreedMemory) {
  // Declared outside the block so that it outlives its target: by the dereference below, the
  // object has been destroyed and the Ref must know it.
  hv::Ref<hv::SceneObject> ref;
  {
    hv::SceneObject gone("Gone");
    ref = &gone;
  }
  EXPECT_DEATH(*ref, "engine/core/ref\\.h:[0-9]+: broken invariant: target \\(dereferencing an empty or dead Ref\\)");
}

TEST_F(BrokenInvariant, TheMacroNamesFileLineAndCondition) {
  const int bales = 3;
  // The expected text is a regular expression, hence the escaped dots and parentheses, and [0-9]+
  // lets the statement move within the file. The condition appears as written, "bales == 4", not
  // with its values.
  EXPECT_DEATH(HV_ASSERT_MSG(bales == 4, "a full trailer"),
               "core: tests/engine/failures_test\\.cpp:[0-9]+: broken invariant: bales == 4 \\(a full trailer\\)");
}

}  // namespace
