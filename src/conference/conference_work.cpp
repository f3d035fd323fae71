/*
 * Binds one linked conference to its two message paths and the lent buffers, then opens and closes
 * its files around each pass. openPassFiles must come before work on those files, and
 * closePassFiles releases them in reverse order.
 */
#include "conference/conference_work.h"

#include "bbsdata/velmor_paths.h"

ConferenceWork::ConferenceWork(const VelmorBase& base, ConferenceBuffers& buffers, const AreaLink& link)
    : conference(link.conference),
      directory(link.directory),
      link(link),
      headerPath(base.dataPath(headerFileName(link.conference))),
      textPath(base.dataPath(messageTextFileName(link.conference))),
      msgBuffer(buffers.msgBuffer),
      bodyBuffer(buffers.bodyBuffer),
      ring(buffers.dupeRing, buffers.sortedRing) {}

void ConferenceWork::readRecord(VelmorBase& base) {
  base.readConferenceRecord(conference);
  // Copied because the base has a single conference buffer, which the next conference read
  // overwrites.
  record = base.conferenceFile.record;
}

int32_t ConferenceWork::openPassFiles() {
  headerFile.open(headerPath);
  textFile = openMessageTextFile(textPath);
  pointerFile.open("");
  return pointerFile.read(conference);
}

void ConferenceWork::closePassFiles() {
  pointerFile.close();
  textFile.reset();
  headerFile.close();
}
