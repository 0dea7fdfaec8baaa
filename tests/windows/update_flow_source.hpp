// The update check's two seams as the client fills them, over the platform's real update client,
// for the update tests that run the check itself under Wine: the source asks the local HTTPS test
// panel (tests/windows/with_panel.py) and installs into a given folder; the dialogs stand-in
// records every box and answers the confirmation as told (Wine's boxes would wait for a user).
#pragma once

#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/update/install.hpp"
#include "platform/update/installer.hpp"
#include "update/update_check.hpp"

namespace morvellan::test {

inline std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The client's settings against the panel: its manifest at `manifest_path`, the test record's
// key and certificate, running version 3.1.0, installing into `place`.
inline platform::UpdateSettings panel_settings(const std::string& manifest_path, platform::InstallPlace place) {
  platform::UpdateSettings settings;
  settings.url = "https://localhost:" + environment("MORVELLAN_PANEL_PORT") + manifest_path;
  settings.public_key = environment("MORVELLAN_UPDATE_PUBLIC_KEY");
  settings.running_version = "3.1.0";
  std::ifstream file(environment("MORVELLAN_TEST_CERTIFICATE"), std::ios::binary);
  settings.trust = {std::string(std::istreambuf_iterator<char>(file), {}), {"localhost"}};
  settings.install_place = std::move(place);
  return settings;
}

using RestartFunction = std::function<platform::Result<>(const platform::InstallPlace&)>;

class PanelSource final : public UpdateSource {
 public:
  PanelSource(platform::UpdateClient client, RestartFunction restart)
      : client_(std::move(client)), restart_(std::move(restart)) {}
  std::optional<std::string> updated_elsewhere() override { return client_.updated_elsewhere(); }
  platform::Result<std::optional<platform::Update>> check() override { return client_.check(); }
  platform::Result<> download_and_install(const platform::Update& update) override {
    auto place = client_.download_and_install(update, [](std::size_t) {}, [] {});
    if (!place) return std::unexpected(place.error());
    installed_ = *place;
    return {};
  }
  bool pages_agree_to_leave() override { return true; }
  platform::Result<> keep_running_version() override { return platform::roll_back_install(installed_); }
  platform::Result<> restart() override { return restart_(installed_); }

 private:
  platform::UpdateClient client_;
  RestartFunction restart_;
  platform::InstallPlace installed_;
};

class PanelInstaller final : public UpdateInstaller {
 public:
  PanelInstaller(platform::UpdateSettings settings, RestartFunction restart)
      : settings_(std::move(settings)), restart_(std::move(restart)) {}
  platform::Result<std::unique_ptr<UpdateSource>> get_client() override {
    auto client = platform::UpdateClient::create(settings_);
    if (!client) return std::unexpected(client.error());
    return std::make_unique<PanelSource>(std::move(*client), restart_);
  }

 private:
  platform::UpdateSettings settings_;
  RestartFunction restart_;
};

class RecordingDialogs final : public Dialogs {
 public:
  explicit RecordingDialogs(bool confirm) : confirm_(confirm) {}
  void show(platform::DialogRequest request) override {
    std::lock_guard lock(mutex_);
    shown_.push_back(std::move(request));
  }
  bool show_and_wait(platform::DialogRequest request) override {
    std::lock_guard lock(mutex_);
    asked_.push_back(std::move(request));
    return confirm_;
  }
  std::vector<platform::DialogRequest> shown() const {
    std::lock_guard lock(mutex_);
    return shown_;
  }
  std::vector<platform::DialogRequest> asked() const {
    std::lock_guard lock(mutex_);
    return asked_;
  }

 private:
  bool confirm_;
  mutable std::mutex mutex_;
  std::vector<platform::DialogRequest> shown_;
  std::vector<platform::DialogRequest> asked_;
};

}  // namespace morvellan::test
