// The client's update check (src/update) under Wine on a folder that isn't the client's own, with
// the platform's real update client against the local HTTPS test panel (with_panel.py and
// update_panel_responses.json, which offers 3.2.0 at /guncelleme-kurulum.json): the user's check
// says that the administrator updates this installation, alone, and asks the server nothing; the
// scheduled check says nothing. The client's own folder, beside them, is offered the release.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/update/https.hpp"
#include "platform/update/install_manifest.hpp"
#include "update_flow_source.hpp"
#include "win32/core/wide.hpp"

namespace morvellan::platform {
namespace {

namespace fs = std::filesystem;
using test::environment;

constexpr std::string_view kAdministratorUpdates = "Bu kurulumu sistem yöneticisi günceller; ";

void write_text(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// The paths the panel was asked for, in order (its control API's record).
std::vector<std::string> panel_requests(const UpdateSettings& settings) {
  auto answer = https_get({"https://localhost:" + environment("MORVELLAN_PANEL_PORT") + "/__kayit", 1 << 22,
                           std::chrono::seconds(30), {}},
                          settings.trust);
  if (!answer || answer->status != 200) return {"(the record could not be read)"};
  std::vector<std::string> paths;
  for (const auto& entry : nlohmann::json::parse(answer->body)) paths.push_back(entry.at("yol").get<std::string>());
  return paths;
}

bool asked_for_release(const std::vector<std::string>& requests) {
  for (const auto& path : requests)
    if (path.starts_with("/guncelleme-kurulum.json") || path.starts_with("/kurulum/")) return true;
  return false;
}

enum class Tree { machine_wide, foreign_file, own };

struct TreeCase {
  const char* name;
  Tree tree;
};

void PrintTo(const TreeCase& row, std::ostream* out) { *out << row.name; }

class RequestedCheck : public testing::TestWithParam<TreeCase> {
 protected:
  void SetUp() override {
    if (environment("MORVELLAN_PANEL_PORT").empty() || environment("MORVELLAN_UPDATE_PUBLIC_KEY").empty())
      GTEST_FAIL() << "run through tests/windows/with_panel.py with --minisign-dir";
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    root_ = fs::path(temp) / (L"Morvellan denetim " + std::to_wstring(GetCurrentProcessId())) / L"Morvellan";
    fs::remove_all(root_.parent_path());
    write_text(root_ / L"morvellan.exe", "program");
    write_text(root_ / L"share" / L"morvellan" / L"version", "3.1.0\n");
    const std::string listed = std::string(install_manifest_header) +
                               "\nmorvellan.exe\nshare\nshare/morvellan\nshare/morvellan/version\n"
                               "share/morvellan/install-manifest\n";
    switch (GetParam().tree) {
      case Tree::machine_wide:  // as the installer leaves it for all users
        write_text(root_ / L"share" / L"morvellan" / L"managed", "machine\n");
        break;
      case Tree::foreign_file:
        write_text(root_ / L"share" / L"morvellan" / L"install-manifest", listed);
        write_text(root_ / L"eklenti.dll", "x");
        break;
      case Tree::own:
        write_text(root_ / L"share" / L"morvellan" / L"install-manifest", listed);
        break;
    }
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root_.parent_path(), ignored);
  }

  // One check to its end in `mode`; the confirmation, should it come, is declined.
  std::unique_ptr<test::RecordingDialogs> run_check(bool user_requested) {
    auto dialogs = std::make_unique<test::RecordingDialogs>(false);
    test::PanelInstaller installer(settings(), [](const InstallPlace&) -> Result<> {
      return error("the test never restarts");
    });
    std::atomic<bool> running{false};
    update_check(installer, *dialogs, CheckInfo{user_requested, "3.1", "morvellan.example"}, running);
    EXPECT_FALSE(running.load());
    return dialogs;
  }
  UpdateSettings settings() const {
    return test::panel_settings("/guncelleme-kurulum.json", InstallPlace{root_, root_ / L"morvellan.exe"});
  }

  fs::path root_;
};

TEST_P(RequestedCheck, SaysWhoUpdatesAFolderThatIsNotOursAndAsksTheServerNothing) {
  const auto before = panel_requests(settings()).size();
  for (const bool user_requested : {true, false}) {
    const auto recorded = run_check(user_requested);
    const auto& dialogs = *recorded;
    auto requests = panel_requests(settings());
    requests.erase(requests.begin(), requests.begin() + std::min(before, requests.size()));
    if (GetParam().tree == Tree::own) {
      // The control: the same server and manifest offer the release to the client's own folder.
      ASSERT_EQ(dialogs.asked().size(), 1u);
      EXPECT_EQ(dialogs.asked()[0].title, "Güncelleme var");
      EXPECT_TRUE(asked_for_release(requests));
      continue;
    }
    EXPECT_TRUE(dialogs.asked().empty());
    EXPECT_FALSE(asked_for_release(requests)) << "the server was asked for the release";
    if (!user_requested) {
      EXPECT_TRUE(dialogs.shown().empty()) << dialogs.shown()[0].message;
      continue;
    }
    const auto shown = dialogs.shown();
    ASSERT_EQ(shown.size(), 1u);
    const auto& box = shown[0];
    EXPECT_EQ(box.title, "Morvellan güncellemeleri");
    EXPECT_EQ(box.kind, DialogKind::info);
    EXPECT_FALSE(box.buttons.has_value());
    // Windows' text alone: nothing of a connection to check, nothing of a package manager.
    EXPECT_TRUE(box.message.starts_with(kAdministratorUpdates)) << box.message;
    EXPECT_EQ(box.message.find("İnternet"), std::string::npos) << box.message;
    EXPECT_EQ(box.message.find("paket yöneticisi"), std::string::npos) << box.message;
  }
}

INSTANTIATE_TEST_SUITE_P(Trees, RequestedCheck,
                         testing::Values(TreeCase{"MachineWide", Tree::machine_wide},
                                         TreeCase{"ForeignFile", Tree::foreign_file},
                                         TreeCase{"OwnFolder", Tree::own}),
                         [](const testing::TestParamInfo<TreeCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace morvellan::platform
