#include "import/post_message.h"

#include <cstring>

#include "base/fatal_error.h"
#include "bbsdata/conference_file.h"
#include "bbsdata/message_base.h"
#include "bbsdata/user_files.h"
#include "bbsdata/velmor_files.h"
#include "bbsdata/velmor_paths.h"
#include "bbsdata/high_pointer_file.h"
#include "fidomsg/message_buffers.h"

void postImportedMessage(ImportPosting& posting) {
  int16_t conference = posting.conference;
  // A full header file ends the run before any byte of the message is written.
  requireHeaderRoom();

  readConferenceRecord(conference);
  int32_t number = conferenceFile.record.highestMsgNumber() + 1;
  conferenceFile.record.setHighestMsgNumber(number);
  writeConferenceRecord(conference);

  MessageHeaderRecord& header = headerFile.record;
  header.setMsgNumber(number);
  header.setAuxNumber(0);
  header.setFromHash(nameHash(header.fromName()));
  header.setToHash(nameHash(header.toName()));

  // The text goes first, so a header never points at text that is not there;
  // a text that could not be written stops the posting before the header.
  TextPlacement placement = appendMessageText(posting.textFile, bodyBuffer->text, std::strlen(bodyBuffer->text));
  if (!placement.written)
    fatalError("Disk write error: %s!", velmorDataPath(messageTextFileName(conference)).c_str());
  header.setTextOffset(placement.textOffset);
  header.setTextLength(placement.textLength);

  writeHighPointer(conference, number);
  writeHeader(usableHeaderCount() + 1);
  posting.textFile->flush();
  flushHighPointerFile();

  recordPostedMessage(header.fromName(), header.toName(), conference);
  readSystemRecord();
  systemFile.record.setPostedCount(static_cast<int16_t>(systemFile.record.postedCount() + 1));
  writeSystemRecord();

  ++posting.counts->parts;
  posting.progress->imported(posting.counts->parts);
}
