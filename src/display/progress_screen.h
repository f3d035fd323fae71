// The progress screen of the run: the shaded background with the title bar,
// the frame window with its heading, and the list window that takes one line
// per conference; the reset notice over it; and the hand-over of the terminal
// to a child program.
#pragma once

#include "base/run_progress.h"
#include "display/screen_primitives.h"  // mouseHide
#include "display/text_window.h"        // initWindows

// The run's progress as list lines: the conference's name, then its export
// count and its import count, right-aligned under the heading and rewritten
// in place as they grow; each conference ends its line. Draws nothing while
// the progress screen is not up.
class ProgressScreen : public RunProgress {
 public:
  // Draws the whole screen and opens the frame and list windows.
  void draw();
  // Closes the list window, then the frame window; the background stays.
  void close();

  void conferenceStarted(int16_t conference, const std::string& name, const std::string& echoDirectory) override;
  void exportStarted() override;
  void exported(int32_t total) override;
  void importStarted() override;
  void imported(int32_t partsTotal) override;
  void conferenceFinished(const ConferenceCounts& counts) override;
  bool followsMessages() const override { return false; }

 private:
  // A "\n" ends the line, scrolling the list when it is full.
  void listPrintf(const char* format, ...) __attribute__((format(printf, 2, 3)));

  TextWindow* frameWindow_ = nullptr;
  TextWindow* listWindow_ = nullptr;
};
// The notice that reset.exe is run to bring HARLOW.HGH in line, over the
// screen until it is closed.
TextWindow* openResetNotice();
void closeResetNotice(TextWindow* notice);

// Around a child program: it gets the terminal in its ordinary modes while
// the screen stays as drawn; afterwards the screen is redrawn in full.
void beforeChildProgram();
void afterChildProgram();
