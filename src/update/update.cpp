#include "update/update.hpp"

#include <atomic>
#include <filesystem>
#include <future>
#include <memory>
#include <system_error>
#include <thread>

#include "navigation/program_config.hpp"
#include "navigation/program_state.hpp"
#include "platform/core/fatal.hpp"
#include "platform/core/task_pool.hpp"
#include "platform/core/ui_thread.hpp"
#include "platform/desktop/dialogs.hpp"
#include "platform/update/install.hpp"
#include "platform/update/installer.hpp"
#include "platform/update/restart.hpp"
#include "platform/update/trial.hpp"
#include "update/scheduler.hpp"
#include "update/update_check.hpp"
#include "update/update_dialogs.hpp"

namespace morvellan {
namespace {

using platform::Result;

// The check-running flag: at most one update check at a time, of either mode.
std::atomic<bool> check_running{false};

class RealSource final : public UpdateSource {
 public:
  RealSource(platform::App app, platform::UpdateClient client)
      : app_(std::move(app)), client_(std::move(client)) {}

  std::optional<std::string> updated_elsewhere() override { return client_.updated_elsewhere(); }
  Result<std::optional<platform::Update>> check() override { return client_.check(); }

  Result<> download_and_install(const platform::Update& update) override {
    auto location = client_.download_and_install(
        update, [](std::size_t) {}, [] {});
    if (!location) return std::unexpected(location.error());
    // restart() uses this place, so it has to follow a successful install; a failed one leaves the
    // earlier value.
    installed_ = *location;
    return {};
  }

  // Asked on the UI thread, waited for on the blocking pool. An ask that can't run (the program
  // is ending) keeps the running version.
  bool pages_agree_to_leave() override {
    auto answer = std::make_shared<std::promise<bool>>();
    auto agreed = answer->get_future();
    platform::post_to_ui([app = app_, answer] {
      app.ask_pages_to_leave([answer](bool all_agreed) { answer->set_value(all_agreed); });
    });
    try {
      return platform::TaskPool::shared().blocking([&agreed] { return agreed.get(); }).get();
    } catch (...) {
      return false;
    }
  }

  Result<> keep_running_version() override { return platform::roll_back_install(installed_); }

  // Starts the new version, or puts the old one back and reports why.
  Result<> restart() override { return platform::restart(app_, installed_); }

 private:
  platform::App app_;
  platform::UpdateClient client_;
  platform::InstallPlace installed_;
};

class RealInstaller final : public UpdateInstaller {
 public:
  RealInstaller(platform::App app, const ProgramConfig& config) : app_(std::move(app)), config_(config) {}

  Result<std::unique_ptr<UpdateSource>> get_client() override {
    platform::UpdateSettings settings;
    settings.url = config_.update_url;
    settings.public_key = config_.update_public_key;
    settings.running_version = config_.version;
    settings.trust.test_certificate = config_.test_certificate;
    settings.trust.hosts.emplace_back(config_.hosts.panel_host);
    // Read before settings is moved into create(); if no host can be extracted, just the panel
    // host is added.
    if (auto host = platform::url_host(settings.url)) settings.trust.hosts.push_back(*host);
    auto client = platform::UpdateClient::create(std::move(settings));
    if (!client) return std::unexpected(client.error());
    return std::make_unique<RealSource>(app_, std::move(*client));
  }

 private:
  platform::App app_;
  const ProgramConfig& config_;
};

class RealDialogs final : public Dialogs {
 public:
  void show(platform::DialogRequest request) override { platform::show_dialog(std::move(request)); }
  bool show_and_wait(platform::DialogRequest request) override {
    return platform::show_dialog_and_wait(std::move(request));
  }
};

}  // namespace

void update_check(platform::App app, bool user_requested) {
  // Bound before app is moved from below. RealInstaller keeps only the reference, so the config
  // has to outlive this call.
  const auto& config = app.state().config;
  RealInstaller installer(std::move(app), config);
  RealDialogs dialogs;
  CheckInfo info{user_requested,
                 std::to_string(config.version_major) + "." + std::to_string(config.version_minor),
                 config.website_host};
  update_check(installer, dialogs, info, check_running);
}

void start_user_update_check(platform::App app) {
  platform::TaskPool::shared().submit([app = std::move(app)] { update_check(app, true); });
}

void UpdateThread::start(platform::App app) {
  if (thread_.joinable()) return;
  // Right after an update this start is on trial: the previous version is kept until the main
  // window is on screen, and the updater removes it then.
  const bool on_trial = platform::confirm_trial_when_shown(app, "main");
  // The previous version, put back because the new one didn't get that far.
  if (auto reason = platform::rolled_back_update())
    platform::show_dialog(rolled_back_box(*reason, app.state().config.website_host));
  try {
    thread_ = std::thread([app = std::move(app), signal = signal_, on_trial] {
      // Otherwise this version has started before: what an earlier update left behind goes.
      if (!on_trial)
        if (auto location = platform::find_install_place()) platform::remove_old_install(*location);
      run_scheduled_checks([&signal](std::chrono::seconds duration) { return signal->sleep_for(duration); },
                           [&app, &signal] {
                             // One scheduled check to its end, run on the async runtime. A stop
                             // ends only the wait: the task holds what it uses.
                             platform::TaskPool::shared().submit([app, signal] {
                               update_check(app, false);
                               signal->mark_done();
                             });
                             signal->wait_done();
                           });
    });
  } catch (const std::system_error& e) {
    platform::fatal_exit(std::string("Güncelleme denetimi iş parçacığı başlatılamadı: ") + e.what());
  }
}

void UpdateThread::stop() {
  // Has to come before the join, which could otherwise last for the rest of a six-hour pause.
  signal_->stop();
  // joinable() is false if the thread never started or was already joined, so the destructor can
  // call stop() again after the owner did.
  if (thread_.joinable()) thread_.join();
}

}  // namespace morvellan
