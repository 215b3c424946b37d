// Test scaffolding for the geodata readers: a private scratch folder per test that
// becomes the working directory (the readers open fixed relative paths), and a
// one-call file writer.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "temp_folder.h"

class ScratchDir : public ::testing::Test {
 protected:
  void SetUp() override {
    temp_ = std::make_unique<TempFolder>("geodata-test", TempFolder::Enter);
    dir_ = temp_->path().string();
  }
  void TearDown() override { temp_.reset(); }

  static void writeText(const std::string& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), f), text.size());
    std::fclose(f);
  }
  static void makeDir(const std::string& path) { (void)std::system(("mkdir -p '" + path + "'").c_str()); }

  std::unique_ptr<TempFolder> temp_;
  std::string dir_;
};
