/*
 * Checks the conversion to CP437 against expected bytes spelled out in tables, and which kludge
 * lines select a character set. The byte tables go through one helper that owns a writable,
 * NUL-terminated copy, because the conversion works in place. The last test hands the converted
 * buffer on to the wrapper, which ties the one-byte-per-character rule to the columns of the
 * posted lines.
 */
#include "import/charset_conversion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import/text_parts.h"

namespace {

// The result is read back up to its NUL, so a text that shrank comes out at its new length. The
// check is an EXPECT because GoogleTest's ASSERT macros cannot stand in a function that returns a
// value.
std::string converted(std::string text, const char* charset) {
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back('\0');
  EXPECT_TRUE(convertToCp437(buffer.data(), charset)) << charset;
  return buffer.data();
}

// CP437 bytes written out by hand.
TEST(CharsetConversion, Utf8ToCp437) {
  // A literal is split where a letter that is also a hex digit follows an escape, or the escape
  // would swallow it. On the count of question marks: E2 82 begins a valid three-byte character,
  // so cut short by b it gives one, while C0 can begin none and AF is then a stray byte, which
  // gives two.
  struct Case {
    const char* name;
    std::string utf8;
    std::string cp437;
  } cases[] = {
      {"ASCII stays", "Hello, world\r\n", "Hello, world\r\n"},
      {"two-byte letters", "K\xC3\xA4se f\xC3\xBCr J\xC3\xBCrgen \xC3\x9F", "K\x84se f\x81r J\x81rgen \xE1"},
      {"accents CP437 has", "caf\xC3\xA9 \xC3\xA0 \xC3\xB1 \xC3\x87", "caf\x82 \x85 \xA4 \x80"},
      {"three-byte signs CP437 has", "\xE2\x94\x80\xE2\x95\x90 \xE2\x88\x9A \xE2\x96\x88", "\xC4\xCD \xFB \xDB"},
      {"greek CP437 has", "\xCE\xB1\xCE\xB2 \xCF\x80 \xCE\xA9", "\xE0?\x20\xE3\x20\xEA"},
      {"letters CP437 lacks: closest plain form", "\xC3\x80 \xC3\x95 \xC5\x82\xC3\xB3" "d\xC5\xBA \xC5\x91",
       "A O l\xA2" "dz o"},
      {"typographic quotes and dashes", "\xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x80\x94 it\xE2\x80\x99s\xE2\x80\xA6",
       "\"quoted\" - it's."},
      {"cyrillic, one letter each", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", "Privet"},
      {"four-byte character: one ?", "smile \xF0\x9F\x98\x80!", "smile ?!"},
      {"euro sign: no plain form", "5 \xE2\x82\xAC", "5 ?"},
      {"invalid lead byte alone", "a\xFF" "b", "a?b"},
      {"stray continuation bytes", "a\x80\x80" "b", "a??b"},
      {"cut sequence inside the text: one ?", "a\xE2\x82" "b", "a?b"},
      {"overlong form", "a\xC0\xAF" "b", "a??b"},
      {"cut in the middle of a character at the end", "end \xE2\x82", "end ?"},
      {"cut four-byte character at the end", "end \xF0\x9F\x98", "end ?"},
      {"soft return U+008D dropped", "a\xC2\x8D" "b", "ab"},
      {"no-break space", "a\xC2\xA0" "b", "a\xFF" "b"},
      {"i with grave stays a letter (0x8D in CP437)", "\xC3\xAC", "\x8D"},
  };
  for (const Case& c : cases) EXPECT_EQ(converted(c.utf8, "UTF-8"), c.cp437) << c.name;
}

// The soft return goes by code point, not by byte: 0x8D is U+008D in ISO-8859-1 and vanishes, but
// in CP866 it is a Cyrillic letter and comes out as N.
TEST(CharsetConversion, SingleByteSetsToCp437) {
  struct Case {
    const char* charset;
    std::string in;
    std::string cp437;
  } cases[] = {
      {"ISO-8859-1", "K\xE4se \xFC \xDF \xE9 \xA3", "K\x84se \x81 \xE1 \x82 \x9C"},
      {"ISO-8859-1", "\xC0\xD5\xD8 \xA9 \xD7", "AOO c x"},
      {"ISO-8859-1", "soft\x8Dreturn", "softreturn"},
      {"CP850", "\x84\x81\xE1\xB5\xD1", "\x84\x81\xE1\x41\x44"},  // ä ü ß Á Ð
      {"CP866", "\x8F\xE0\xA8\xA2\xA5\xE2", "Privet"},
      {"CP866", "\x8D\xA5\xE2", "Net"},  // 0x8D is a letter here, not the soft return
  };
  for (const Case& c : cases) EXPECT_EQ(converted(c.in, c.charset), c.cp437) << c.charset << " " << c.in;
}

TEST(CharsetConversion, DeclaredCharset) {
  struct Case {
    std::string text;
    // The Latin-1 spellings in the table all end in one name, and the number after the name is no
    // part of it.
    std::string charset;
  } cases[] = {
      {"\x01" "CHRS: UTF-8 4\rtext\r", "UTF-8"},
      {"\x01MSGID: 1:2/3 1\r\x01" "CHRS: LATIN-1 2\rtext\r", "ISO-8859-1"},
      {"\x01" "CHRS: ISO-8859-1 2\r", "ISO-8859-1"},
      {"\x01" "CHRS:CP850 2\r", "CP850"},
      {"\x01" "chrs: cp866 2\r", "CP866"},
      {"\x01" "CHARSET: LATIN1\r", "ISO-8859-1"},
      {"\x01" "CHRS: UTF-8 4\r\n", "UTF-8"},
      {"\x01" "CHRS: CP437 2\r", ""},
      {"\x01" "CHRS: IBMPC 2\r", ""},
      {"\x01" "CHRS: ASCII 1\r", ""},
      {"\x01" "CHRS: KOI8-R 2\r", ""},
      {"\x01" "CHRS: UTF-16 4\r", ""},
      {"\x01" "CHRS: CP437 2\r\x01" "CHRS: UTF-8 4\r", ""},  // the first declaration decides
      {"no kludge at all\r", ""},
      {"text mentioning \x01" "CHRS: UTF-8 4 inside a line\r", ""},
      {"CHRS: UTF-8 4 without SOH\r", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(declaredConvertibleCharset(c.text.c_str()), c.charset) << c.text;
}

TEST(CharsetConversion, UnknownToTheCLibraryLeavesTheText) {
  char text[] = "caf\xC3\xA9";
  EXPECT_FALSE(convertToCp437(text, "NO-SUCH-CHARSET"));
  EXPECT_STREQ(text, "caf\xC3\xA9");
}

// The wrapper counts the columns of the converted text: 79 umlauts in UTF-8
// are 158 bytes but one line.
TEST(CharsetConversion, WrappedAt79ColumnsOfTheConvertedText) {
  std::string umlauts;
  for (int i = 0; i < 79; ++i) umlauts += "\xC3\xBC";
  std::string words;
  for (int i = 0; i < 20; ++i) words += "gr\xC3\xBC\xC3\x9F ";  // "grüß " five columns each
  // Three paragraphs probe the limit of 79: the first fits exactly, the second has 80 columns, so
  // its last letter moves to a line of its own, and the third has 20 words of 5 columns, which
  // break after the 16th.
  std::string text = umlauts + "\r" + umlauts + "\xC3\xA4\r" + words + "\r";
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back('\0');
  ASSERT_TRUE(convertToCp437(buffer.data(), "UTF-8"));
  // The converted text is 262 bytes, far below this size, so a single part is expected.
  std::vector<char> body(64000);
  std::vector<std::string> posted;
  convertTextToParts(buffer.data(), body.data(), body.size(), [&] { posted.emplace_back(body.data()); }, false);
  ASSERT_EQ(posted.size(), 1u);
  std::string u79(79, '\x81');
  std::string wordsLine;
  for (int i = 0; i < 16; ++i) wordsLine += "gr\x81\xE1 ";  // 80 columns: the 16th word's blank goes
  wordsLine.pop_back();
  std::string rest;
  for (int i = 0; i < 4; ++i) rest += "gr\x81\xE1 ";
  EXPECT_EQ(posted[0], u79 + "\r" + u79 + "\r\x84\r" + wordsLine + "\r" + rest + "\r");
}

}  // namespace
