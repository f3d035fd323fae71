// The frame of the Velmor file tests: fatal errors throw, retries are short,
// the Velmor main directory is BBS under a fresh current directory, and
// every handle is closed again afterwards. Each test has its own base.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "bbsdata/velmor_files.h"
#include "bbsdata/message_base.h"
#include "fixture/velmor_tree.h"
#include "test_support.h"

class VelmorFilesTest : public ::testing::Test {
 protected:
  VelmorFilesTest() {
    useMainDirectory((scratch.path() / "BBS").string());
    sharingActive() = false;
  }
  ~VelmorFilesTest() override {
    headerFile.close();
    base.reset();
    sharingActive() = false;
  }

  // A fresh base (every handle closed) over another main directory.
  void useMainDirectory(const std::string& directory) { base.emplace(directory); }

  // The main directory as the record layer stores it.
  static std::string upperCased(std::string text) {
    for (char& c : text)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
  }
  std::string storedPath(const std::string& relativeName) const {
    return upperCased(base->mainDirectory() + "\\" + relativeName);
  }

  testing_support::CatchFatal catchFatal;
  testing_support::TempDir scratch;
  std::optional<VelmorBase> base;
  HeaderFile headerFile;  // of the message base tests
};
