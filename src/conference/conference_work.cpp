#include "conference/conference_work.h"

ConferenceWork::ConferenceWork(ConferenceBuffers& buffers, const AreaLink& link)
    : conference(link.conference),
      directory(link.directory),
      link(link),
      msgBuffer(buffers.msgBuffer),
      bodyBuffer(buffers.bodyBuffer),
      ring(buffers.dupeRing, buffers.sortedRing) {}
