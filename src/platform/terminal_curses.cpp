// Opening, drawing on and handing back the controlling terminal.
#define NCURSES_WIDECHAR 1
#include <langinfo.h>
#include <ncursesw/curses.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/terminal_curses.h"

namespace platform {

namespace {

// The cell screen is 25 x 80. On a smaller terminal a message box and its
// Ok button would be cut off where nobody can read them, so such a terminal
// is not used at all: the run goes on as without one.
constexpr int neededRows = 25;
constexpr int neededColumns = 80;

bool tooSmall(int rows, int columns) { return rows < neededRows || columns < neededColumns; }

bool usableTerminalType() {
  const char* type = std::getenv("TERM");
  return type != nullptr && *type != '\0' && std::strcmp(type, "dumb") != 0;
}

// PC colour number (blue = 1, green = 2, red = 4) to curses colour number
// (red = 1, green = 2, blue = 4).
constexpr short cursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                   COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// Without a UTF-8 character set, the frame pieces and blocks come from the
// terminal's line-drawing set and everything else outside ASCII is shown as
// a stand-in.
chtype fallbackGlyph(uint8_t code) {
  switch (code) {
    case 179: case 186: return ACS_VLINE;
    case 196: case 205: return ACS_HLINE;
    case 218: case 201: case 213: case 214: return ACS_ULCORNER;
    case 191: case 187: case 184: case 183: return ACS_URCORNER;
    case 192: case 200: case 212: case 211: return ACS_LLCORNER;
    case 217: case 188: case 190: case 189: return ACS_LRCORNER;
    case 195: case 204: case 198: case 199: return ACS_LTEE;
    case 180: case 185: case 181: case 182: return ACS_RTEE;
    case 194: case 203: case 209: case 210: return ACS_TTEE;
    case 193: case 202: case 207: case 208: return ACS_BTEE;
    case 197: case 206: case 215: case 216: return ACS_PLUS;
    case 176: case 177: case 178: return ACS_CKBOARD;
    case 219: case 220: case 221: case 222: case 223: return ACS_BLOCK;
    case 16: return ACS_RARROW;
    case 17: return ACS_LARROW;
    case 24: return ACS_UARROW;
    case 25: return ACS_DARROW;
    case 29: return '-';
    case 248: return ACS_DEGREE;
    case 241: return ACS_PLMINUS;
    case 7: case 249: case 250: case 254: return ACS_BULLET;
    case 0: case 255: return ' ';
    default: return code >= 32 && code < 127 ? code : '?';
  }
}

}  // namespace

std::unique_ptr<Terminal> openControllingTerminal() {
  if (!usableTerminalType()) return nullptr;
  FILE* tty = std::fopen("/dev/tty", "r+e");
  if (tty == nullptr) return nullptr;
  winsize size{};
  // Known before the terminal is touched, so a small one never flashes.
  if (!isatty(fileno(tty)) ||
      (ioctl(fileno(tty), TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && tooSmall(size.ws_row, size.ws_col))) {
    std::fclose(tty);
    return nullptr;
  }
  return CursesTerminal::open(tty);
}

std::unique_ptr<CursesTerminal> CursesTerminal::open(FILE* tty) {
  locale_t locale = newlocale(LC_CTYPE_MASK, "", nullptr);
  if (locale == nullptr) locale = newlocale(LC_CTYPE_MASK, "C", nullptr);
  std::unique_ptr<CursesTerminal> terminal(new CursesTerminal(tty, locale));
  if (!terminal->start()) return nullptr;
  return terminal;
}

CursesTerminal::CursesTerminal(FILE* tty, locale_t locale)
    : tty_(tty), fd_(fileno(tty)), locale_(locale), pairs_(256, 0) {}

CursesTerminal::~CursesTerminal() {
  close();
  std::fclose(tty_);
  if (locale_ != nullptr) freelocale(locale_);
}

bool CursesTerminal::start() {
  LocaleScope scope(locale_);
  screen_ = newterm(nullptr, tty_, tty_);
  if (screen_ == nullptr) return false;
  set_term(screen_);
  open_ = true;
  // A terminal that cannot place its cursor cannot show a full screen, nor
  // can one below 25 x 80.
  const char* moveCapability = tigetstr(const_cast<char*>("cup"));
  if (moveCapability == nullptr || moveCapability == reinterpret_cast<char*>(-1) || tooSmall(LINES, COLS)) {
    close();
    return false;
  }
  unicode_ = std::strcmp(nl_langinfo_l(CODESET, locale_), "UTF-8") == 0;
  if (has_colors() && start_color() == OK && COLORS >= 8 && COLOR_PAIRS >= 16) {
    colour_ = true;
    sixteenColours_ = COLORS >= 16;
  }
  cbreak();
  noecho();
  nonl();
  // A lone Escape is told from the start of a key sequence by a pause.
  set_escdelay(25);
  mouseinterval(0);  // presses and releases, never folded into clicks
  enableInput();
  curs_set(0);
  return true;
}

void CursesTerminal::enableInput() {
  keypad(stdscr, TRUE);
  mousemask(BUTTON1_PRESSED | BUTTON1_RELEASED, nullptr);
  mouse_ = has_mouse();
}

bool CursesTerminal::isStandardOutput() const {
  // tcgetpgrp succeeds only on the caller's controlling terminal.
  return isatty(STDOUT_FILENO) && tcgetpgrp(STDOUT_FILENO) != -1;
}

int CursesTerminal::colourPair(int foreground, int background) {
  int key = foreground * 16 + background;
  if (pairs_[key] == 0) {
    if (nextPair_ >= COLOR_PAIRS || nextPair_ > 255) return 0;
    init_pair(static_cast<short>(nextPair_), static_cast<short>(foreground),
              static_cast<short>(background));
    pairs_[key] = nextPair_++;
  }
  return pairs_[key];
}

void CursesTerminal::drawCell(int row, int column, uint8_t character, uint8_t attribute) {
  int foreground = attribute & 15;
  int background = (attribute >> 4) & 7;
  attr_t attrs = (attribute & 128) ? A_BLINK : A_NORMAL;
  int pair = 0;
  if (colour_) {
    int cursesForeground = cursesColour[foreground & 7];
    if (foreground & 8) {
      if (sixteenColours_) {
        cursesForeground += 8;
      } else {
        attrs |= A_BOLD;
      }
    }
    pair = colourPair(cursesForeground, cursesColour[background]);
  } else {
    // Monochrome: a background lighter than the text reads as reverse video.
    if (background != 0 && background >= (foreground & 7)) attrs |= A_REVERSE;
    if (foreground & 8) attrs |= A_BOLD;
  }
  if (unicode_) {
    wchar_t text[2] = {static_cast<wchar_t>(cp437Glyph(character)), L'\0'};
    cchar_t cell;
    setcchar(&cell, text, attrs, static_cast<short>(pair), nullptr);
    mvwadd_wch(stdscr, row, column, &cell);
  } else {
    mvwaddch(stdscr, row, column, fallbackGlyph(character) | attrs | COLOR_PAIR(pair));
  }
}

void CursesTerminal::show(const ScreenImage& image) {
  if (!open_ || image.cells == nullptr) return;
  size_t size = static_cast<size_t>(image.rows) * image.columns * 2;
  image_.assign(image.cells, image.cells + size);
  last_ = image;
  last_.cells = image_.data();
  if (!shownValid_ || shown_.size() != size) {
    shown_.assign(size, 0);
    shownValid_ = false;
  }
  LocaleScope scope(locale_);
  // A terminal smaller than the cell screen shows the part that fits.
  int rows = image.rows < LINES ? image.rows : LINES;
  int columns = image.columns < COLS ? image.columns : COLS;
  for (int r = 0; r < rows; ++r) {
    const uint8_t* wanted = image.cells + static_cast<size_t>(r) * image.columns * 2;
    uint8_t* shown = shown_.data() + static_cast<size_t>(r) * image.columns * 2;
    if (shownValid_ && std::memcmp(wanted, shown, static_cast<size_t>(columns) * 2) == 0) continue;
    for (int c = 0; c < columns; ++c) {
      if (shownValid_ && wanted[2 * c] == shown[2 * c] && wanted[2 * c + 1] == shown[2 * c + 1]) continue;
      drawCell(r, c, wanted[2 * c], wanted[2 * c + 1]);
      shown[2 * c] = wanted[2 * c];
      shown[2 * c + 1] = wanted[2 * c + 1];
    }
  }
  shownValid_ = true;
  int cursorRow = image.cursorRow - 1;
  int cursorColumn = image.cursorColumn - 1;
  bool cursorShown = image.cursorVisible && cursorRow >= 0 && cursorRow < rows && cursorColumn >= 0 &&
                     cursorColumn < columns;
  curs_set(cursorShown ? 1 : 0);
  if (cursorShown) wmove(stdscr, cursorRow, cursorColumn);
  wnoutrefresh(stdscr);
  doupdate();
}

void CursesTerminal::redrawAll() {
  if (!open_) return;
  {
    LocaleScope scope(locale_);
    werase(stdscr);
    clearok(curscr, TRUE);
  }
  shownValid_ = false;
  if (!image_.empty()) show(last_);
}

void CursesTerminal::suspend() {
  if (!open_) return;
  LocaleScope scope(locale_);
  // The child gets the terminal's ordinary modes, a cursor and no mouse
  // reports; the screen itself is left as drawn.
  mousemask(0, nullptr);
  keypad(stdscr, FALSE);
  curs_set(1);
  // Its output starts on the last row, where it covers least, and not where
  // the last changed cell happened to be (after a full redraw that is the
  // bottom-right corner, and the first character would scroll the screen).
  wmove(stdscr, LINES - 1, 0);
  wnoutrefresh(stdscr);
  doupdate();
  reset_shell_mode();
}

void CursesTerminal::resume() {
  if (!open_) return;
  {
    LocaleScope scope(locale_);
    reset_prog_mode();
    enableInput();
  }
  // The child may have written anywhere.
  redrawAll();
}

void CursesTerminal::close() {
  if (!open_) return;
  LocaleScope scope(locale_);
  mousemask(0, nullptr);
  // Leaves the alternate screen, which brings back the user's screen and
  // cursor.
  endwin();
  delscreen(screen_);
  screen_ = nullptr;
  open_ = false;
}

}  // namespace platform
