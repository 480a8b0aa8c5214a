// Texts in error lines: printable, valid UTF-8, one line, cut at a character.
#include <gtest/gtest.h>

#include "engine/core/error_text.h"

namespace {

TEST(ErrorText, EscapesWhatIsNotPrintableUtf8) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"Plain name", "Plain name"},
      {"two\nlines\tand\r", "two\\nlines\\tand\\r"},
      {std::string("nul\0here", 8), "nul\\x00here"},
      {"bell\x07 del\x7F", "bell\\x07 del\\x7F"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x9A\x9C", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x9A\x9C"},  // é € 🚜 stay
      {"\xFF\xFE", "\\xFF\\xFE"},
      {"\xC0\x80", "\\xC0\\x80"},              // an overlong NUL
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},     // a surrogate
      {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},  // beyond U+10FFFF
      {"cut \xE2\x82", "cut \\xE2\\x82"},      // a sequence cut short
  };
  for (const Case& c : cases) EXPECT_EQ(hv::shownText(c.in), c.out) << c.in;
}

TEST(ErrorText, CutsAtACharacterAndSaysSo) {
  EXPECT_EQ(hv::shownText(std::string(100, 'x'), 10), "xxxxxxxxxx...");
  EXPECT_EQ(hv::shownText("abcdefghi\xE2\x82\xAC", 10), "abcdefghi...");  // not half a euro
  EXPECT_EQ(hv::shownText("abcdefgh\n", 9), "abcdefgh...");                  // not half an escape
  EXPECT_EQ(hv::shownText(std::string(10, 'x'), 10), std::string(10, 'x'));
}

TEST(ErrorText, ALongLineKeepsItsStartAndItsEnd) {
  const std::string line = "scenes/A.json: " + std::string(5000, 'x') + ": unknown key 'colour'";
  const std::string shown = hv::errorLine(line);
  EXPECT_LE(shown.size(), hv::kErrorLineLimit);
  EXPECT_EQ(shown.rfind("scenes/A.json: xxx", 0), 0u);
  EXPECT_NE(shown.find("xxx ... xxx"), std::string::npos);
  EXPECT_EQ(shown.substr(shown.size() - 22), ": unknown key 'colour'");
  EXPECT_EQ(hv::errorLine("short\nline"), "short\\nline");
}

}  // namespace
