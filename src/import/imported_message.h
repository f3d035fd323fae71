// The import's work on one stored message once its bytes are in memory,
// free of any file: the import pass and the import fuzzer both run it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "bbsdata/velmor_records.h"
#include "config/run_config.h"
#include "fidomsg/message_buffers.h"
#include "fidomsg/stored_message.h"
#include "import/header_conversion.h"

// The text area keeps its last byte for the NUL.
constexpr int32_t maxImportedText = static_cast<int32_t>(textAreaSize) - 1;

// The text bytes read from a stored message file of fileSize bytes: 0 for a
// header without text, which is passed by.
int32_t importedTextLength(int64_t fileSize);

// text holds the NUL-terminated stored text. Keeps it untouched in
// untouched (of textAreaSize bytes; the INTL, TOPT and FMPT kludges are read
// from there), strips the kludge and SEEN-BY lines from text and gives the
// CRC-32 the duplicate ring knows the text by.
uint32_t prepareImportedText(char* text, char* untouched);

// The header converted into record (cleared by the caller) and the stripped
// text cut into parts in body, which first holds the untouched text; postPart
// is called for every part. Nothing is posted unless the verdict of
// convertStoredHeader is Taken. With CHARSET=YES a text that declares a
// character set converted here is brought to CP437 in place first, with the
// record's names and subject: after the CRC, so a message is known by the
// text as it came, converted or not.
HeaderVerdict convertImportedMessage(const StoredMsgHeader& header, char* text, char* body, size_t bodyCapacity,
                                     const AreaLink& link, bool netmail, bool network, const RunConfig& config,
                                     MessageHeaderRecord& record, const std::function<void()>& postPart);
