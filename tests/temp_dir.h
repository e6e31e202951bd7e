/*
 * The constructor creates the folder and the destructor deletes it with its contents, so a path
 * taken from it is good only while the object lives.
 */
#pragma once
// A fresh folder under the system's temporary folder for one test, removed afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace lumetra::test {

class TempDir {
 public:
  TempDir() {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = "lumetra-" + std::string(test ? test->name() : "test") + "-" +
                       std::to_string(std::random_device{}());
    path_ = std::filesystem::temp_directory_path() / name;
    // Makes missing parents too, since a parameterised test's name can hold a slash.
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    // With an error code, a failed removal is ignored instead of throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace lumetra::test
