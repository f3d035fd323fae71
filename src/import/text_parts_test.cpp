#include "import/text_parts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> parts(const std::string& text) {
  std::vector<char> body(64000);
  std::vector<std::string> posted;
  convertTextToParts(text.c_str(), body.data(), body.size(), [&] { posted.emplace_back(body.data()); });
  return posted;
}

std::vector<std::string> lines(const std::string& part) {
  std::vector<std::string> result;
  size_t start = 0;
  for (size_t i = 0; i < part.size(); ++i) {
    if (part[i] == '\r') {
      result.push_back(part.substr(start, i - start));
      start = i + 1;
    }
  }
  EXPECT_EQ(start, part.size()) << "every line ends in CR";
  return result;
}

TEST(TextParts, LineEndsAndDroppedBytes) {
  struct Case {
    std::string text;
    std::string part;
  } cases[] = {
      {"", ""},                                    // an empty text is still posted
      {"Hello\r", "Hello\r"},
      {"Hello", "Hello\r"},                        // a last line without CR is kept
      {"one\r\ntwo\r\n", "one\rtwo\r"},            // LF dropped
      {"a\r\rb\r", "a\r \rb\r"},                   // an empty line becomes one blank
      {"x\x8Dy\r", "xy\r"},                        // soft carriage return dropped
      {"tab\there\x01soh\xE9\r", "tab\there\x01soh\xE9\r"},  // other bytes unchanged
  };
  for (const Case& c : cases) {
    std::vector<std::string> posted = parts(c.text);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0], c.part);
  }
}

TEST(TextParts, WrapsAtTheLastBlankOrHardAt79) {
  std::string noBlanks(200, 'x');
  std::vector<std::string> hard = lines(parts(noBlanks + "\r")[0]);
  ASSERT_EQ(hard.size(), 3u);
  EXPECT_EQ(hard[0].size(), 79u);
  EXPECT_EQ(hard[1].size(), 79u);
  EXPECT_EQ(hard[2].size(), 42u);

  // 70 letters, a blank, 20 letters: cut after the blank, which stays.
  std::string words = std::string(70, 'a') + " " + std::string(20, 'b') + "\r";
  std::vector<std::string> wrapped = lines(parts(words)[0]);
  ASSERT_EQ(wrapped.size(), 2u);
  EXPECT_EQ(wrapped[0], std::string(70, 'a') + " ");
  EXPECT_EQ(wrapped[1], std::string(20, 'b'));

  // A blank arriving when the line is full ends the line and is dropped.
  std::string blankAt80 = std::string(79, 'c') + " d\r";
  std::vector<std::string> dropped = lines(parts(blankAt80)[0]);
  ASSERT_EQ(dropped.size(), 2u);
  EXPECT_EQ(dropped[0], std::string(79, 'c'));
  EXPECT_EQ(dropped[1], "d");
}

TEST(TextParts, SplitsInto199LinePartsAndPostsTheRest) {
  std::string text;
  for (int i = 0; i < 450; ++i) text += "line " + std::to_string(i) + "\r";
  std::vector<std::string> posted = parts(text);
  ASSERT_EQ(posted.size(), 3u);
  EXPECT_EQ(lines(posted[0]).size(), 199u);
  EXPECT_EQ(lines(posted[1]).size(), 199u);
  EXPECT_EQ(lines(posted[2]).size(), 52u);
  EXPECT_EQ(lines(posted[1])[0], "line 199");

  // Exactly 199 lines: one part; the empty rest is not a part of its own.
  std::string full;
  for (int i = 0; i < 199; ++i) full += "l\r";
  EXPECT_EQ(parts(full).size(), 1u);
}

}  // namespace
