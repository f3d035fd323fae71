// The PC character set as Unicode: what each of the 256 character bytes of a
// screen cell looks like on a terminal.
#include <array>

#include "platform/cp437_glyphs.h"
#include "platform/terminal.h"

namespace platform {

namespace {

// Codes 0 to 31 are the PC's picture characters, not control codes; 0 and
// 255 show as blanks.
constexpr std::array<char32_t, 32> lowGlyphs = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
};


}  // namespace

char32_t cp437Glyph(uint8_t code) {
  if (code < 32) return lowGlyphs[code];
  if (code == 127) return U'\u2302';
  if (code < 128) return static_cast<char32_t>(code);
  return cp437HighGlyphs[code - 128];
}

}  // namespace platform
