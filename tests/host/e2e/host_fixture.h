#pragma once
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "host_process.h"
#include "test_client.h"

namespace hosttest {

constexpr const char* kHostPath = LUAHELM_PATH;

// A running host in a private runtime directory, with a Lua module file
// "mymod.lua" where require finds it.
class HostFixture : public ::testing::Test {
 protected:
  void SetUp() override;

  std::string socket() const { return socketPath(dir_.path(), name_); }
  // A fresh connection to the host; fails the test when it cannot connect.
  std::unique_ptr<Client> connect() const;
  // The "json" text of one request on a fresh connection.
  std::string json(int cmdId, const std::string& command, const std::string& sid = "") const;

  TempDir dir_;
  std::string name_ = uniqueName("e2e");
  std::unique_ptr<HostProcess> host_;
};

// The text of an indented JSON object with the given member lines.
std::string object(std::initializer_list<std::string> members);

}  // namespace hosttest
