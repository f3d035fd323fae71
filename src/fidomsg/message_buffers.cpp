/*
 * Two global buffer pointers, null at the start, that allocate nothing themselves.
 */
#include "fidomsg/message_buffers.h"

MsgBuffer* msgBuffer = nullptr;
BodyBuffer* bodyBuffer = nullptr;
