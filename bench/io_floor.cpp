// io_floor: the plain-I/O floor of a Harlow run, for the benchmark. It
// moves the same files and bytes as the run with nothing but opendir,
// open, read, write and close, and prints the seconds it took.
//
//   io_floor dupes ECHO_DIR
//       list the directory and read every *.msg whole (the duplicate run).
//   io_floor locked ECHO_DIR
//       the same, read as a shared, locked open must: the open marked with
//       its sharing mode as Harlow marks it (two open-file-description lock
//       calls), the size taken, and the header and the text each read under
//       its own byte-range lock. The floor of the duplicate run once the
//       sharing contract is kept.
//   io_floor import ECHO_DIR TEXT_BYTES HEADER_BYTES SCRATCH_DIR
//       the same reads, and after each file one append to a text file and
//       one to a header file in SCRATCH_DIR, TEXT_BYTES and HEADER_BYTES
//       shared out evenly over the files (the import run with posting).
//   io_floor export HDR_FILE TXT_FILE ECHO_DIR SCRATCH_DIR
//       read the header file record by record and each record's text, write
//       one new file per record into SCRATCH_DIR with the size of the
//       matching stored message in ECHO_DIR (taken before the clock starts),
//       then read them all back (the export run, whose import pass reads
//       every file it has written).
//
// SCRATCH_DIR must not exist; it is created and removed again.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr size_t headerRecordSize = 1024;
constexpr size_t textOffsetAt = 295, textLengthAt = 299;

std::vector<char> buffer(1 << 20);

[[noreturn]] void fail(const std::string& what) {
  std::perror(what.c_str());
  std::exit(1);
}

bool isMsgName(const char* name) {
  size_t length = std::strlen(name);
  return length > 4 && strcasecmp(name + length - 4, ".msg") == 0;
}

std::vector<std::string> listMessages(const std::string& directory) {
  std::vector<std::string> names;
  DIR* handle = opendir(directory.c_str());
  if (!handle) fail(directory);
  while (dirent* entry = readdir(handle))
    if (isMsgName(entry->d_name)) names.emplace_back(entry->d_name);
  closedir(handle);
  return names;
}

size_t readWhole(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) fail(path);
  size_t total = 0;
  ssize_t got;
  while ((got = read(fd, buffer.data(), buffer.size())) > 0) {
    total += static_cast<size_t>(got);
    if (static_cast<size_t>(got) < buffer.size()) break;  // a short read is the end of a regular file
  }
  close(fd);
  return total;
}

void writeAll(int fd, const char* bytes, size_t length) {
  while (length > 0) {
    ssize_t put = write(fd, bytes, length);
    if (put <= 0) fail("write");
    bytes += put;
    length -= static_cast<size_t>(put);
  }
}

void readAllMessages(const std::string& directory) {
  for (const std::string& name : listMessages(directory)) readWhole(directory + "/" + name);
}

struct flock lockRequest(short type, off_t start, off_t length) {
  struct flock request {};
  request.l_type = type;
  request.l_whence = SEEK_SET;
  request.l_start = start;
  request.l_len = length;
  return request;
}

void setLock(int fd, short type, off_t start, off_t length) {
  struct flock request = lockRequest(type, start, length);
  if (fcntl(fd, F_OFD_SETLK, &request) != 0) fail("F_OFD_SETLK");
}

// Harlow's sharing marks live far above any data (see src/platform/sharing_locks.h).
constexpr off_t openMarker = off_t{1} << 62;

void lockedPread(int fd, off_t start, size_t length) {
  if (length == 0) return;
  setLock(fd, F_WRLCK, start, static_cast<off_t>(length));
  if (pread(fd, buffer.data(), length, start) < 0) fail("pread");
  setLock(fd, F_UNLCK, start, static_cast<off_t>(length));
}

void readLocked(const std::string& path) {
  int fd = open(path.c_str(), O_RDWR);
  if (fd < 0) fail(path);
  setLock(fd, F_RDLCK, openMarker, 1);
  struct flock probe = lockRequest(F_WRLCK, openMarker + 1, 1);
  if (fcntl(fd, F_OFD_GETLK, &probe) != 0) fail("F_OFD_GETLK");
  struct stat info;
  if (fstat(fd, &info) != 0) fail(path);
  size_t size = static_cast<size_t>(info.st_size);
  if (size > 190) {
    lockedPread(fd, 0, 190);
    lockedPread(fd, 190, std::min<size_t>(size - 190, 63999));
  }
  close(fd);
}

uint32_t load32(const char* p) {
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  return b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
}

void importFloor(const std::string& echo, uint64_t textBytes, uint64_t headerBytes, const std::string& scratch) {
  std::vector<std::string> names = listMessages(echo);
  int text = open((scratch + "/text").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  int header = open((scratch + "/header").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (text < 0 || header < 0) fail(scratch);
  uint64_t files = std::max<uint64_t>(names.size(), 1), textDone = 0, headerDone = 0;
  for (size_t i = 0; i < names.size(); ++i) {
    readWhole(echo + "/" + names[i]);
    uint64_t textUntil = textBytes * (i + 1) / files, headerUntil = headerBytes * (i + 1) / files;
    writeAll(text, buffer.data(), textUntil - textDone);
    writeAll(header, buffer.data(), headerUntil - headerDone);
    textDone = textUntil;
    headerDone = headerUntil;
  }
  close(text);
  close(header);
}

// Sizes of the stored messages in number order, as the export wrote them.
std::vector<size_t> exportedSizes(const std::string& echo) {
  std::vector<std::pair<long, size_t>> numbered;
  for (const std::string& name : listMessages(echo)) {
    struct stat info;
    if (stat((echo + "/" + name).c_str(), &info) != 0) fail(name);
    numbered.emplace_back(std::atol(name.c_str()), static_cast<size_t>(info.st_size));
  }
  std::sort(numbered.begin(), numbered.end());
  std::vector<size_t> sizes;
  for (const auto& entry : numbered) sizes.push_back(entry.second);
  return sizes;
}

void exportFloor(const std::string& hdrPath, const std::string& txtPath, const std::vector<size_t>& sizes,
                 const std::string& scratch) {
  int headers = open(hdrPath.c_str(), O_RDONLY);
  int texts = open(txtPath.c_str(), O_RDONLY);
  if (headers < 0 || texts < 0) fail(hdrPath);
  char record[headerRecordSize];
  for (size_t k = 0; k < sizes.size(); ++k) {
    if (pread(headers, record, sizeof record, static_cast<off_t>(k * sizeof record)) != sizeof record) fail("header");
    size_t length = load32(record + textLengthAt) & 0xFFFF;
    if (pread(texts, buffer.data(), length, load32(record + textOffsetAt)) < 0) fail("text");
    std::string path = scratch + "/" + std::to_string(k + 2) + ".msg";
    int out = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (out < 0) fail(path);
    writeAll(out, buffer.data(), sizes[k]);
    close(out);
  }
  close(headers);
  close(texts);
  readAllMessages(scratch);
}

int usage() {
  std::fprintf(stderr,
               "usage: io_floor dupes|locked ECHO_DIR\n"
               "       io_floor import ECHO_DIR TEXT_BYTES HEADER_BYTES SCRATCH_DIR\n"
               "       io_floor export HDR_FILE TXT_FILE ECHO_DIR SCRATCH_DIR\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  std::string mode = argv[1];
  std::string scratch;
  std::vector<size_t> sizes;
  if (mode == "import" && argc == 6) scratch = argv[5];
  else if (mode == "export" && argc == 6) {
    scratch = argv[5];
    sizes = exportedSizes(argv[4]);
  } else if ((mode != "dupes" && mode != "locked") || argc != 3) {
    return usage();
  }
  if (!scratch.empty() && mkdir(scratch.c_str(), 0755) != 0) fail(scratch);

  auto start = std::chrono::steady_clock::now();
  if (mode == "dupes") readAllMessages(argv[2]);
  if (mode == "locked")
    for (const std::string& name : listMessages(argv[2])) readLocked(std::string(argv[2]) + "/" + name);
  if (mode == "import") importFloor(argv[2], std::strtoull(argv[3], nullptr, 10), std::strtoull(argv[4], nullptr, 10), scratch);
  if (mode == "export") exportFloor(argv[2], argv[3], sizes, scratch);
  std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;

  if (!scratch.empty()) std::filesystem::remove_all(scratch);
  std::printf("%.6f\n", elapsed.count());
  return 0;
}
