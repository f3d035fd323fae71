// The run's large buffers, obtained once and reused for every conference and
// every message.
#pragma once

#include <cstddef>

#include "fidomsg/dupe_ring.h"
#include "fidomsg/stored_message.h"

constexpr size_t textAreaSize = 64000;

// One stored message: the header and a NUL-terminated text, laid out as in
// the file (190 + 64,000 bytes).
struct MsgBuffer {
  StoredMsgHeader header;
  char text[textAreaSize];
};

// One message text in Velmor form (and, in the import, first the untouched
// stored text).
struct BodyBuffer {
  char text[textAreaSize];
};

static_assert(sizeof(MsgBuffer) == storedMsgHeaderSize + textAreaSize);
static_assert(sizeof(BodyBuffer) == textAreaSize);

// The large buffers a run obtains once and lends to every conference in
// turn: the message in hand, its text in Velmor form, and the duplicate
// ring with its sorted copy.
struct ConferenceBuffers {
  MsgBuffer msgBuffer;
  BodyBuffer bodyBuffer;
  DupeRing dupeRing;
  DupeRing sortedRing;
};
