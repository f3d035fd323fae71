/*
 * Runs tables of input and expected text through the in-place routines, and a second table of
 * texts and numbers through parseDecimal. The text routines share one signature, so a row carries
 * its function as a pointer and a single loop serves them. A mismatch is reported with the row's
 * input, and the loop goes on to the next row.
 */
#include "config/text_routines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using TextRoutine = char* (*)(char*);

// The routines write into their argument, so the input is copied to a writable buffer. The added
// NUL stops their scans and gives an empty input a byte to point at.
std::string apply(TextRoutine routine, const std::string& input) {
  std::vector<char> buffer(input.begin(), input.end());
  buffer.push_back('\0');
  char* result = routine(buffer.data());
  EXPECT_EQ(result, buffer.data()) << "works in place and returns its argument";
  // The conversion to std::string copies the text before the buffer is destroyed.
  return result;
}

struct TextCase {
  TextRoutine routine;
  const char* name;
  std::string input;
  std::string expected;
};

TEST(TextRoutines, ChangeTextsInPlace) {
  const TextCase cases[] = {
      {stripNewline, "strip", "abc\n", "abc"},
      {stripNewline, "strip", "abc", "abc"},
      {stripNewline, "strip", "\n", ""},
      {stripNewline, "strip", "a\n\n", "a\n"},  // one newline only
      {stripNewline, "strip", "", ""},
      {trimSpaces, "trim", "  a b  ", "a b"},
      {trimSpaces, "trim", "     ", ""},
      {trimSpaces, "trim", "", ""},
      {trimSpaces, "trim", "\t a \t", "\t a \t"},  // tabs are not blanks here
      {trimSpaces, "trim", " \tx\t ", "\tx\t"},
      {properCase, "proper", "jOHN sMITH", "John Smith"},
      {properCase, "proper", "  mary  o'NEIL", "  Mary  O'neil"},
      {properCase, "proper", "jean-PAUL\tSARTRE", "Jean-paul\tsartre"},  // only a space starts a word
      {properCase, "proper", "\xe9MILE \xc9X", "\xe9mile \xc9x"},        // code-page bytes stay
      {properCase, "proper", "1st aVE", "1st Ave"},
      {upperCase, "upper", "c:\\fido\\caf\xe9-z", "C:\\FIDO\\CAF\xe9-Z"},
      {upperCase, "upper", "ABC{}`@[", "ABC{}`@["},  // neighbours of the letters stay
  };
  for (const TextCase& c : cases) EXPECT_EQ(apply(c.routine, c.input), c.expected) << c.name << " of \"" << c.input << '"';
}

// 70000 is 65536 + 4464, so 4464 remains; 32768 sets the top bit of the 16 and comes back as
// -32768.
TEST(TextRoutines, ParseDecimalTakesLow16BitsOfTheSum) {
  const struct {
    const char* text;
    int16_t expected;
  } cases[] = {
      {"42", 42},
      {" \t\n\v\f\r-7", -7},
      {"+5", 5},
      {"12abc", 12},
      {"12,C:\\X", 12},
      {"abc", 0},
      {"", 0},
      {"- 5", 0},  // the sign must touch the digits
      {"--5", 0},
      {"32767", 32767},
      {"32768", -32768},
      {"65536", 0},
      {"70000", 4464},
      {"-32769", 32767},
      {"4294967301", 5},        // past 32 bits as well
      {"99999999999", -6145},   // low 16 bits of 99,999,999,999
      {"-99999999999", 6145},
  };
  for (const auto& c : cases) EXPECT_EQ(parseDecimal(c.text), c.expected) << '"' << c.text << '"';
}

}  // namespace
