#include "display/progress_screen.h"

#include <cstdarg>

namespace {

constexpr uint8_t lightShade = 176;
constexpr uint8_t whiteOnBlue = 31;
constexpr uint8_t blackOnGrey = 112;
constexpr uint16_t frameWithShadow = 129;
constexpr uint16_t noFrame = 2;

// Character 29 of the PC set is the left-right arrow between the two
// systems.
constexpr char title[] = "Harlow v11.0 - A Fido\x1dVelmor (R) Message Converter";
constexpr char notice[] = "Velmor conferences <-> FidoNet echo directories";
// "Exported" ends in window column 50 and "Imported" in column 60, above
// the right-aligned counters of each list line.
constexpr char heading[] = " Conference                               Exported  Imported";

}  // namespace

void ProgressScreen::draw() {
  fillCells(1, 1, 25, 80, lightShade, whiteOnBlue);
  fillCells(1, 1, 2, 80, ' ', blackOnGrey);
  centreText(1, 40, title);
  centreText(2, 40, notice);
  frameWindow_ = openWindow(4, 6, 23, 75, whiteOnBlue, frameWithShadow);
  windowPrintAt(frameWindow_, 1, 1, heading);
  // The separator joins the frame's sides; the frame keeps its colours.
  fillCharacters(6, 7, 6, 74, 196);
  putCharacter(6, 6, 195);
  putCharacter(6, 75, 180);
  listWindow_ = openWindow(7, 7, 22, 74, whiteOnBlue, noFrame);
}

void ProgressScreen::listPrintf(const char* format, ...) {
  if (listWindow_ == nullptr) return;
  va_list args;
  va_start(args, format);
  vwindowPrintf(listWindow_, format, args);
  va_end(args);
}

void ProgressScreen::conferenceStarted(int16_t, const std::string& name, const std::string&) {
  listPrintf(" %-40s", name.c_str());
}
// The backspaces step over the count just printed, so it is rewritten where it stands.
void ProgressScreen::exportStarted() { listPrintf("%9d", 0); }
void ProgressScreen::exported(int32_t total) { listPrintf("\b\b\b\b\b\b\b\b\b%9d", total); }
void ProgressScreen::importStarted() { listPrintf("%10d", 0); }
void ProgressScreen::imported(int32_t partsTotal) { listPrintf("\b\b\b\b\b\b\b\b\b\b%10d", partsTotal); }
void ProgressScreen::conferenceFinished(const ConferenceCounts&) { listPrintf("\n"); }

TextWindow* openResetNotice() {
  TextWindow* notice = openWindow(11, 12, 14, 69, blackOnGrey, frameWithShadow);
  centreText(12, 40, "Conference setup doesn't agree with HARLOW.HGH");
  centreText(13, 40, "Calling Reset to update HARLOW.HGH");
  return notice;
}

void closeResetNotice(TextWindow* notice) { closeWindow(notice); }

void ProgressScreen::close() {
  closeWindow(listWindow_);
  listWindow_ = nullptr;
  closeWindow(frameWindow_);
  frameWindow_ = nullptr;
}

void beforeChildProgram() { suspendTextScreen(); }

void afterChildProgram() { resumeTextScreen(); }
