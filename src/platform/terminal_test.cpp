/*
 * Checks the character glyphs directly, and the curses terminal by driving it through a
 * pseudo-terminal. The terminal under test owns the slave side; the test types into the master
 * side and reads back the escape sequences that arrive there. TERM and the locale have to be in
 * place before the terminal opens, so the fixture holds them as members, which are built before
 * SetUp runs.
 */
#include "platform/terminal.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/terminal_curses.h"

namespace {

TEST(TerminalGlyphs, PcCharactersShowAsTheirUnicodeGlyphs) {
  struct Case {
    uint8_t code;
    char32_t glyph;
  };
  const Case cases[] = {
      {0, U' '},       {16, U'\u25BA'}, {17, U'\u25C4'}, {29, U'\u2194'}, {65, U'A'},       {127, U'\u2302'},
      {176, U'\u2591'}, {179, U'\u2502'}, {180, U'\u2524'}, {195, U'\u251C'}, {196, U'\u2500'}, {201, U'\u2554'},
      {205, U'\u2550'}, {217, U'\u2518'}, {218, U'\u250C'}, {220, U'\u2584'}, {223, U'\u2580'}, {224, U'\u03B1'},
      {130, U'\u00E9'}, {254, U'\u25A0'}, {255, U' '},
  };
  // Printed through int, because a uint8_t would go to the stream as a character.
  for (const Case& test : cases) EXPECT_EQ(platform::cp437Glyph(test.code), test.glyph) << int(test.code);
  // No code may reach the terminal as a control character.
  for (int code = 0; code < 256; ++code) {
    char32_t glyph = platform::cp437Glyph(static_cast<uint8_t>(code));
    EXPECT_TRUE(glyph >= 32 && glyph != 127 && !(glyph >= 0x80 && glyph < 0xA0)) << code;
  }
}

// Sets a variable for the object's lifetime, or unsets it when the value is null, then puts the
// old state back. The name is kept as a pointer and must outlive the object, as the string
// literals used here do.
class EnvironmentVariable {
 public:
  EnvironmentVariable(const char* name, const char* value) : name_(name) {
    // Copied at once, since setenv may invalidate what getenv returned. No saved value means the
    // variable was unset, which is not the same as set but empty.
    if (const char* old = std::getenv(name)) saved_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~EnvironmentVariable() {
    if (saved_) {
      setenv(name_, saved_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

TEST(ControllingTerminal, UnsetOrDumbTerminalTypeMeansNone) {
  for (const char* type : {static_cast<const char*>(nullptr), "", "dumb"}) {
    EnvironmentVariable term("TERM", type);
    EXPECT_EQ(platform::openControllingTerminal(), nullptr) << (type ? type : "(unset)");
  }
}

// A terminal on a pseudo-terminal: the test types at the master side.
class PtyTerminal : public testing::Test {
 protected:
  void SetUp() override {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
    FILE* tty = fdopen(slave_, "r+");
    ASSERT_NE(tty, nullptr);
    terminal_ = platform::CursesTerminal::open(tty);
    ASSERT_NE(terminal_, nullptr);
  }
  void TearDown() override {
    // The terminal goes before the master side, so that it shuts down on a live line. A negative
    // master_ means the test has already closed it.
    terminal_.reset();
    if (master_ >= 0) close(master_);
  }
  // What the terminal was sent since the last look.
  std::string sent() {
    std::string bytes;
    pollfd watch{master_, POLLIN, 0};
    char buffer[4096];
    // Output counts as finished after 20 ms of silence.
    while (poll(&watch, 1, 20) > 0) {
      ssize_t got = read(master_, buffer, sizeof buffer);
      if (got <= 0) break;
      bytes.append(buffer, static_cast<size_t>(got));
    }
    return bytes;
  }
  bool canonical() {
    termios modes{};
    tcgetattr(slave_, &modes);
    // True only with both line editing and echo on; a failed tcgetattr leaves the modes zero and
    // gives false.
    return (modes.c_lflag & ICANON) && (modes.c_lflag & ECHO);
  }
  void type(const std::string& bytes) { ASSERT_EQ(write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size())); }

  EnvironmentVariable term_{"TERM", "tmux-256color"};
  EnvironmentVariable characterSet_{"LC_ALL", "C.UTF-8"};
  int master_ = -1;
  int slave_ = -1;
  std::unique_ptr<platform::CursesTerminal> terminal_;
};

TEST_F(PtyTerminal, KeysBecomePcKeyCodes) {
  struct Case {
    const char* bytes;
    int key;
  };
  // Keys without a character are 256 plus the scan code: F1 is 256 + 59 = 315, Left 256 + 75 =
  // 331. The two bytes c3 a9 are one UTF-8 character, found at 130 in the PC set, which works only
  // under the UTF-8 locale of the fixture.
  const Case cases[] = {{"\r", 13}, {"\x1bOP", 315}, {"\x1bOD", 331}, {"\x1bOC", 333}, {"o", 'o'},
                        {"\x7f", 8}, {"\xc3\xa9", 130}, {"\x1b", 27}};
  for (const Case& test : cases) {
    type(test.bytes);
    EXPECT_EQ(terminal_->readKey(), test.key) << test.bytes;
  }
  EXPECT_FALSE(terminal_->keyWaiting());
}

TEST_F(PtyTerminal, MousePressAndReleaseAreBothSeenInOrder) {
  ASSERT_TRUE(terminal_->mousePresent());
  // Each report holds button, column and row, each with 32 added: 'G' is 71 - 32 = 39 and '.' is
  // 46 - 32 = 14. A space is button 1 pressed, '#' (35 - 32 = 3) a release.
  type("\x1b[M G.\x1b[M#G.");  // press and release at row 14, column 39
  // The reports cross the pseudo-terminal on their own time.
  platform::MouseReading pressed;
  // With the button up readMouse does not wait, so the loop sleeps between looks, for about two
  // seconds at most.
  for (int i = 0; i < 400 && !pressed.left; ++i) {
    pressed = terminal_->readMouse();
    if (!pressed.left) usleep(5000);
  }
  EXPECT_TRUE(pressed.left);
  EXPECT_EQ(pressed.row, 14);
  EXPECT_EQ(pressed.column, 39);
  // Needs no loop: once the button is down, readMouse waits up to 50 ms for the next report if
  // none is queued.
  platform::MouseReading released = terminal_->readMouse();
  EXPECT_FALSE(released.left);
  EXPECT_EQ(released.column, 39);
  EXPECT_FALSE(terminal_->keyWaiting());
}

TEST_F(PtyTerminal, AChildProgramGetsTheOrdinaryModesWhileTheScreenStays) {
  EXPECT_FALSE(canonical());
  // Throws away the start-up output, so that the searches below see only what suspend sent.
  sent();
  terminal_->suspend();
  EXPECT_TRUE(canonical());
  std::string handedOver = sent();
  EXPECT_EQ(handedOver.find("\x1b[?1049l"), std::string::npos);  // still on the alternate screen
  EXPECT_NE(handedOver.find("\x1b[?1000l"), std::string::npos);  // no mouse reports to the child
  terminal_->resume();
  EXPECT_FALSE(canonical());
  EXPECT_NE(sent().find("\x1b[?1000h"), std::string::npos);  // mouse reports again
  terminal_->close();
  EXPECT_NE(sent().find("\x1b[?1049l"), std::string::npos);
}

// Below 25 x 80 a message box would be cut off: such a terminal is not
// taken at all.
TEST(SmallPty, IsNotTaken) {
  EnvironmentVariable term("TERM", "tmux-256color");
  for (auto [rows, columns] : {std::pair{24, 80}, std::pair{25, 79}}) {
    int master = -1, slave = -1;
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
    FILE* tty = fdopen(slave, "r+");
    ASSERT_NE(tty, nullptr);
    EXPECT_EQ(platform::CursesTerminal::open(tty), nullptr) << rows << " x " << columns;  // closes tty
    close(master);
  }
}

TEST_F(PtyTerminal, AHungUpTerminalAnswersInsteadOfWaitingForEver) {
  close(master_);
  // Keeps TearDown from closing the same descriptor twice.
  master_ = -1;
  EXPECT_TRUE(terminal_->keyWaiting());
  EXPECT_EQ(terminal_->readKey(), 13);
}

}  // namespace
