#include "import/charset_conversion.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "platform/charset_decoder.h"
#include "platform/cp437_glyphs.h"

namespace {

// Characters, not pointers, so the table lies in read-only data.
struct CharsetName {
  char declared[12];
  char iconvName[12];
};

// The names found in CHRS kludges for the sets converted here; "CP437",
// "IBMPC" and "ASCII" need nothing.
constexpr CharsetName convertible[] = {
    {"UTF-8", "UTF-8"},       {"UTF8", "UTF-8"},        {"LATIN-1", "ISO-8859-1"}, {"LATIN1", "ISO-8859-1"},
    {"ISO-8859-1", "ISO-8859-1"}, {"ISO8859-1", "ISO-8859-1"}, {"CP850", "CP850"},       {"IBM850", "CP850"},
    {"CP866", "CP866"},       {"IBM866", "CP866"},
};

char upperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The first `length` bytes of text against an upper-case name.
bool equalNoCase(const char* text, const char* name, size_t length) {
  for (size_t i = 0; i < length; ++i)
    if (upperAscii(text[i]) != name[i]) return false;
  return true;
}

bool startsWithNoCase(const char* text, const char* prefix) { return equalNoCase(text, prefix, std::strlen(prefix)); }

// The identifier after "CHRS:" or "CHARSET:" at the start of a kludge line,
// or nullptr; `length` gets its length.
const char* kludgeIdentifier(const char* line, size_t& length) {
  const char* at = nullptr;
  if (startsWithNoCase(line, "\x01" "CHRS:")) at = line + 6;
  else if (startsWithNoCase(line, "\x01" "CHARSET:")) at = line + 9;
  if (at == nullptr) return nullptr;
  while (*at == ' ') ++at;
  length = std::strcspn(at, " \r\n");
  return at;
}

// Code points CP437 lacks, by the letter or sign that reads closest.
char plainForm(uint32_t c) {
  // Latin-1 letters outside CP437, U+00C0 to U+00FF ('?' where none fits).
  static const char latin1[] = "AAAAAAACEEEEIIII" "DNOOOOOxOUUUUYTs" "aaaaaaaceeeeiiii" "dnooooo/ouuuuyty";
  // Latin Extended-A, U+0100 to U+017F.
  static const char extendedA[] =
      "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIiIiJjKkkLlLlLlLlLlNnNnNnnNnOoOoOoOoRrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs";
  // Cyrillic, U+0410 to U+044F: one Latin letter each.
  static const char cyrillic[] = "ABVGDEZZIJKLMNOPRSTUFHCCSS'Y'EUA" "abvgdezzijklmnoprstufhccss'y'eua";
  if (c >= 0xC0 && c <= 0xFF) return latin1[c - 0xC0];
  if (c >= 0x100 && c <= 0x17F) return extendedA[c - 0x100];
  if (c >= 0x410 && c <= 0x44F) return cyrillic[c - 0x410];
  switch (c) {
    case 0x401: return 'E';  // Ё
    case 0x451: return 'e';  // ё
    case 0x2010: case 0x2011: case 0x2012: case 0x2013: case 0x2014: case 0x2015: case 0x2212: return '-';
    case 0x2018: case 0x2019: case 0x201A: case 0x201B: case 0x2032: return '\'';
    case 0x201C: case 0x201D: case 0x201E: case 0x201F: case 0x2033: return '"';
    case 0x2039: return '<';
    case 0x203A: return '>';
    case 0x2026: return '.';
    case 0x2022: return '*';
    case 0x00A9: return 'c';
    case 0x00AE: return 'R';
    case 0x00B4: case 0x02B9: case 0x02BC: return '\'';
    case 0x02C6: return '^';
    case 0x02DC: return '~';
    case 0x2002: case 0x2003: case 0x2009: case 0x200A: case 0x202F: return ' ';
    default: return '?';
  }
}

bool isContinuation(unsigned char b) { return b >= 0x80 && b <= 0xBF; }

// How many bytes a UTF-8 lead byte announces; 1 for bytes that lead nothing.
size_t utf8Length(unsigned char b) {
  if (b >= 0xC2 && b <= 0xDF) return 2;
  if (b >= 0xE0 && b <= 0xEF) return 3;
  if (b >= 0xF0 && b <= 0xF4) return 4;
  return 1;
}

}  // namespace

std::string declaredConvertibleCharset(const char* text) {
  for (const char* line = text; *line != '\0';) {
    size_t length = 0;
    const char* identifier = kludgeIdentifier(line, length);
    if (identifier != nullptr) {
      for (const CharsetName& name : convertible) {
        if (std::strlen(name.declared) == length && equalNoCase(identifier, name.declared, length))
          return name.iconvName;
      }
      return "";  // the first declaration decides, also when it is CP437 or unknown
    }
    const char* end = std::strpbrk(line, "\r\n");
    if (end == nullptr) break;
    line = end + 1;
  }
  return "";
}

namespace {

// CP437's upper half the other way round, from the constant table the
// terminal draws with, sorted by code point at compile time. Its lower half
// is ASCII, and byte 255, drawn as a blank, is the no-break space.
struct Cp437Code {
  char32_t codePoint;
  uint8_t byte;
};
constexpr std::array<Cp437Code, 128> cp437Codes = [] {
  std::array<Cp437Code, 128> codes{};
  for (size_t i = 0; i < codes.size(); ++i)
    codes[i] = {i == 127 ? U'\u00A0' : platform::cp437HighGlyphs[i], static_cast<uint8_t>(128 + i)};
  std::sort(codes.begin(), codes.end(), [](const Cp437Code& a, const Cp437Code& b) { return a.codePoint < b.codePoint; });
  return codes;
}();

}  // namespace

char cp437Byte(uint32_t codePoint) {
  if (codePoint < 128) return static_cast<char>(codePoint);
  auto found = std::lower_bound(cp437Codes.begin(), cp437Codes.end(), codePoint,
                                [](const Cp437Code& code, uint32_t wanted) { return code.codePoint < wanted; });
  if (found != cp437Codes.end() && found->codePoint == codePoint) return static_cast<char>(found->byte);
  return plainForm(codePoint);
}

bool convertToCp437(char* text, const std::string& charset) {
  platform::CharsetDecoder decoder(charset);
  if (!decoder.valid()) return false;
  bool utf8 = charset == "UTF-8";
  size_t length = std::strlen(text);
  size_t in = 0, out = 0;
  // Each character takes at least one byte and gives at most one, so the
  // text is rewritten in place behind the reading position.
  while (in < length) {
    uint32_t codePoint = 0;
    size_t consumed = 0;
    auto result = decoder.next(text + in, length - in, codePoint, consumed);
    if (result == platform::CharsetDecoder::Result::Decoded) {
      in += consumed;
      if (codePoint == 0x8D) continue;  // the soft return
      text[out++] = cp437Byte(codePoint);
      continue;
    }
    if (result == platform::CharsetDecoder::Result::Invalid && utf8) {
      // One "?" for a cut-short sequence: its lead byte and the continuation
      // bytes that follow it, as far as the lead byte announced.
      size_t announced = utf8Length(static_cast<unsigned char>(text[in]));
      consumed = 1;
      while (consumed < announced && in + consumed < length &&
             isContinuation(static_cast<unsigned char>(text[in + consumed])))
        ++consumed;
    }
    in += consumed;
    text[out++] = '?';
  }
  text[out] = '\0';
  return true;
}

bool convertDeclaredCharset(char* strippedText, const char* unstrippedText, MessageHeaderRecord& record) {
  std::string charset = declaredConvertibleCharset(unstrippedText);
  if (charset.empty() || !convertToCp437(strippedText, charset)) return false;
  // The names were cut to 31 bytes before: a character cut there ends in "?".
  auto converted = [&charset](std::string text) {
    convertToCp437(text.data(), charset);
    text.resize(std::strlen(text.c_str()));
    return text;
  };
  record.setFromName(converted(record.fromName()));
  record.setToName(converted(record.toName()));
  record.setSubjectText(converted(record.subjectText()));
  return true;
}
