/*
 * Checks that an update client is created only from usable settings. A valid set is built from
 * this build's own key, each row of a table then spoils one field, and creation must fail with an
 * error that names that field's problem.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "lib/config.hpp"
#include "platform/update/installer.hpp"

namespace {

// This build's configuration, built as start-up builds it.
const morvellan::ProgramConfig& config() {
  // Built on the first call and kept, so the returned reference stays valid for the whole run.
  static const morvellan::ProgramConfig program = morvellan::build_config().program;
  return program;
}

using morvellan::platform::UpdateClient;
using morvellan::platform::UpdateSettings;

UpdateSettings settings() {
  UpdateSettings a;
  a.url = "https://localhost:47444/guncelleme.json";
  a.public_key = config().update_public_key;
  a.running_version = "3.1.0";
  return a;
}

TEST(UpdateClient, UsableSettingsGiveAClient) {
  auto i = UpdateClient::create(settings());
  EXPECT_TRUE(i) << i.error().message;
}

// corrupt is a plain function pointer, so a row's lambda can't capture anything.
struct SettingsRow {
  const char* name;
  void (*corrupt)(UpdateSettings&);
  const char* expected;
};

void PrintTo(const SettingsRow& line, std::ostream* os) { *os << line.name; }

class UnusableSettings : public testing::TestWithParam<SettingsRow> {};

// No client, so every check fails: verification is never skipped for want of a key.
TEST_P(UnusableSettings, GivesNoClient) {
  auto a = settings();
  GetParam().corrupt(a);
  auto i = UpdateClient::create(a);
  ASSERT_FALSE(i);
  EXPECT_NE(i.error().message.find(GetParam().expected), std::string::npos) << i.error().message;
}

// Each row changes one field of settings that work otherwise. KeyCorrupt swaps a single character
// and keeps the length, so a length check alone wouldn't catch it; it needs a key of more than 60
// characters.
INSTANTIATE_TEST_SUITE_P(
    Table, UnusableSettings,
    testing::Values(
        SettingsRow{"NoKey", [](UpdateSettings& a) { a.public_key.clear(); }, "anahtar"},
        SettingsRow{"KeyCut", [](UpdateSettings& a) { a.public_key.resize(100); }, "anahtar"},
        SettingsRow{"KeyCorrupt", [](UpdateSettings& a) { a.public_key[60] = '*'; }, "anahtar"},
        SettingsRow{"VersionMalformed", [](UpdateSettings& a) { a.running_version = "3.1"; }, "sürüm"},
        SettingsRow{"HttpUrl", [](UpdateSettings& a) { a.url = "http://localhost:47444/guncelleme.json"; },
                    "https"}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
