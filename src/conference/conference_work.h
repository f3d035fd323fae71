// What one conference in hand owns while the run works on it: its header
// and text files, HARLOW.HGH, its ring file and the import's journal and own
// postings, with the run's large buffers lent to it. The run makes one per
// linked conference and hands it to the passes; whatever is still open when
// it goes out of scope is closed (unsynced: the passes sync at their own
// points).
#pragma once

#include <cstdint>
#include <string>

#include "bbsdata/high_pointer_file.h"
#include "bbsdata/message_base.h"
#include "bbsdata/own_postings.h"
#include "bbsdata/velmor_files.h"
#include "config/run_config.h"
#include "fidomsg/dupe_ring.h"
#include "fidomsg/message_buffers.h"
#include "sharedio/shared_io.h"

// The import journal's open file; its format and protocol are the import's
// (import/import_journal.h).
struct JournalFile {
  StreamHandle stream;
  std::string name;
  int64_t end = 0;  // after its last whole entry
};

class ConferenceWork {
 public:
  // The conference's paths are built here, once, from the base's main
  // directory (a path too long ends the run).
  ConferenceWork(const VelmorBase& base, ConferenceBuffers& buffers, const AreaLink& link);
  ConferenceWork(const ConferenceWork&) = delete;
  ConferenceWork& operator=(const ConferenceWork&) = delete;

  // Reads the conference's MCONF.DAT record into `record`: once when its
  // work begins, and again by whoever writes it.
  void readRecord(VelmorBase& base);
  // Opens the header file, the text file and HARLOW.HGH for a pass and
  // gives the conference's pointer; closePassFiles closes them again.
  int32_t openPassFiles();
  void closePassFiles();

  const int16_t conference;
  const std::string directory;   // the echo directory
  const AreaLink& link;
  const std::string headerPath;  // MWORK\M%04d.HDR under the main directory
  const std::string textPath;    // MWORK\M%04d.TXT

  // The record as last read for this conference: its name and kind, which
  // do not change while the run works, and its highest number as it stood
  // then. A posting takes its number from a fresh read, never from here.
  ConferenceRecord record;

  MsgBuffer& msgBuffer;    // the stored message in hand
  BodyBuffer& bodyBuffer;  // its text in Velmor form
  DupeRingFile ring;       // the conference's ring file, over the lent rings
  HeaderFile headerFile;   // headerPath while a pass works
  StreamHandle textFile;   // textPath while a pass works
  HighPointerFile pointerFile;  // HARLOW.HGH, opened by each pass
  OwnPostingsFile ownPostings;  // "%d.OWN", the import's side
  JournalFile journal;          // "%d.PND"
};
