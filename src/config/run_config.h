// HARLOW.CFG read into the one RunConfig of the run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct FidoAddress {
  int16_t zone = 0;
  int16_t net = 0;
  int16_t node = 0;
  int16_t point = 0;
};

struct AreaLink {
  int16_t conference = 0;
  int16_t highAscii = 0;       // 1: bytes above 127 pass unchanged into exports
  int16_t viaFakeAddress = 0;  // 1: exchanged privately with the fake address
  std::string directory;       // upper case, at most 79 characters
};

// Capacities of the tables and fields. A file that exceeds any of them is
// refused with a fatal message naming the limit: nothing is dropped or cut.
constexpr int maxAkas = 20;
constexpr int maxLinks = 1000;  // Velmor setups need a few hundred at most
constexpr size_t maxValueLength = 80;
constexpr size_t maxDirectoryLength = 79;

struct RunConfig {
  std::string mainDirectory;
  std::string addressText;
  FidoAddress address;
  std::string tagline;
  std::string fakeAddressText;
  FidoAddress fakeAddress;
  std::vector<std::string> akaTexts;
  FidoAddress akas[maxAkas];
  int16_t akaCount = 0;
  std::vector<AreaLink> links;
  int16_t linkCount = 0;
  // The opt-in kludges of today's networks ("MSGID=YES", "TZUTC=YES",
  // "CHARSET=YES"); all off, every byte written stays as without them.
  bool msgid = false;
  bool tzutc = false;
  bool charset = false;
};

extern RunConfig runConfig;

// Reads HARLOW.CFG from the current directory into runConfig (which it
// clears first), or ends the run through FatalErrorHook with the first fault
// found.
void loadConfiguration();

// The kind only picks the wording of the two fatal messages (no ":", no "/").
enum class AddressKind { Address, FakeAddress, Aka };
FidoAddress parseFidoAddress(const std::string& text, AddressKind kind);
