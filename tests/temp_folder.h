// A fresh temporary folder for a test, removed with everything in it when the
// object goes. Entered (TempFolder::Enter) it is also the working directory for
// its life, for the readers that open their files relative to it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

class TempFolder {
 public:
  enum Mode { Stay, Enter };

  // /tmp/PREFIX-XXXXXX (or under TMPDIR).
  explicit TempFolder(const std::string& prefix = "chart-test", Mode mode = Stay) {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string pattern = (base / (prefix + "-XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr) {
      ADD_FAILURE() << "cannot make a temporary folder " << pattern;
      return;
    }
    path_ = name.data();
    if (mode == Enter) {
      previous_ = std::filesystem::current_path(ec);
      std::filesystem::current_path(path_, ec);
      if (ec) ADD_FAILURE() << "cannot enter " << path_;
    }
  }
  ~TempFolder() {
    std::error_code ec;
    if (!previous_.empty()) std::filesystem::current_path(previous_, ec);
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // Empty when the folder could not be made (the test has failed then).
  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }
  // Writes NAME (relative to the folder) with exactly these bytes.
  bool write(const std::string& name, const std::string& text) const {
    std::ofstream out(path_ / name, std::ios::binary);
    return static_cast<bool>(out << text) && static_cast<bool>(out.flush());
  }

 private:
  std::filesystem::path path_, previous_;
};
