#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include "latch.hpp"
#include <mutex>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "update/scheduler.hpp"
#include "update/update_check.hpp"

namespace {

using morvellan::CheckInfo;
using morvellan::Dialogs;
using morvellan::UpdateInstaller;
using morvellan::UpdateSource;
using morvellan::platform::DialogButtons;
using morvellan::platform::DialogKind;
using morvellan::platform::DialogRequest;
using morvellan::platform::error;
using morvellan::platform::Result;
using morvellan::platform::Update;

// What the stand-ins answer and what they saw.
struct Case {
  // When set, get_client fails with this text and no source is made, so nothing later in the check
  // can run.
  std::optional<std::string> client_error;
  std::optional<std::string> updated_elsewhere;
  // Starts as a success holding no update, which is the up-to-date answer; a test that wants an
  // offer has to replace it.
  Result<std::optional<Update>> check_result = std::optional<Update>();
  bool confirm = false;
  bool confirm_throws = false;
  Result<> install = {};
  Result<> restart_result = {};
  bool pages_leave = true;

  // Calls are counted across checks, so a test that runs two checks on one Case sees the totals of
  // both.
  int clients_requested = 0, checked = 0, installed = 0, restarted = 0, asked_to_leave = 0, kept_running = 0;
  std::optional<std::string> installed_version;
  std::vector<DialogRequest> shown, asked;
  std::thread::id asking_thread;
  // Guards the recorded boxes and the asking thread's id, since a box is recorded on a thread
  // other than the caller's. The counters are changed without it; the tests read them once the
  // checks have returned or while the running one is held at its box.
  std::mutex lock;
};

// Answers from the shared Case and counts the calls there. It keeps no state itself, because the
// check owns the source through a unique_ptr and the test has no other way to look at it
// afterwards.
class FakeSource : public UpdateSource {
 public:
  explicit FakeSource(Case& s) : s_(s) {}
  std::optional<std::string> updated_elsewhere() override { return s_.updated_elsewhere; }
  Result<std::optional<Update>> check() override {
    ++s_.checked;
    return s_.check_result;
  }
  Result<> download_and_install(const Update& g) override {
    ++s_.installed;
    // Kept so that the test can tell that the release installed is the one that was offered.
    s_.installed_version = g.version;
    return s_.install;
  }
  bool pages_agree_to_leave() override {
    ++s_.asked_to_leave;
    // Once for each release put in place, right after it.
    EXPECT_EQ(s_.installed, s_.asked_to_leave);
    return s_.pages_leave;
  }
  Result<> keep_running_version() override {
    ++s_.kept_running;
    return {};
  }
  Result<> restart() override {
    // Counted before the answer is given, so a failed restart counts too: the RestartFails row
    // expects one restart and an error box.
    ++s_.restarted;
    return s_.restart_result;
  }

 private:
  Case& s_;
};

// Counts a request even when it fails, which is why the table can expect exactly one request in
// the NoClient rows as well. Successive sources write to the same Case, so it must outlive them.
class FakeFactory : public UpdateInstaller {
 public:
  explicit FakeFactory(Case& s) : s_(s) {}
  Result<std::unique_ptr<UpdateSource>> get_client() override {
    ++s_.clients_requested;
    if (s_.client_error) return error(*s_.client_error);
    return std::make_unique<FakeSource>(s_);
  }

 private:
  Case& s_;
};

// Records boxes instead of opening them. The boxes that only inform go to shown and the question
// goes to asked, so a test can check the two apart.
class FakeDialogs : public Dialogs {
 public:
  explicit FakeDialogs(Case& s) : s_(s) {}
  void show(DialogRequest request) override {
    std::lock_guard k(s_.lock);
    s_.shown.push_back(std::move(request));
  }
  bool show_and_wait(DialogRequest request) override {
    std::lock_guard k(s_.lock);
    s_.asking_thread = std::this_thread::get_id();
    s_.asked.push_back(std::move(request));
    // Thrown after the request is recorded, so the BoxFails row still sees that the question was
    // asked.
    if (s_.confirm_throws) throw std::runtime_error("kutu açılamadı");
    return s_.confirm;
  }

 private:
  Case& s_;
};

// The full version is 3.2.0 while the confirmation text below says 3.2: the check is expected to
// drop the last zero for the user but to install the release under its full version.
Update update_320() {
  return {"3.2.0", "notlar", "2025-01-01T00:00:00Z", "https://localhost/p.tar.gz", "imza"};
}

const std::string confirm_text_32 =
    "Morvellan 3.2 yayında. Şimdi güncellensin mi?\n\nGüncelleme bir dakikadan kısa sürer; uygulama "
    "kendiliğinden "
    "yeniden açılır.";

DialogRequest confirm_box_32() {
  // Enter means "Sonra", and the box takes no focus from the form the user may be typing in.
  return {"Güncelleme var", confirm_text_32, DialogKind::info, DialogButtons{"Güncelle", "Sonra", true},
          false};
}

// The 3.1 in this text has to match the version the tests pass in CheckInfo, so change the two
// together.
DialogRequest up_to_date_box() {
  return {"Morvellan güncel", "En güncel sürümü kullanıyorsunuz (3.1).", DialogKind::info, std::nullopt};
}

// The advice about the connection comes first and the cause last, for a failure to get a client
// and for an unreadable manifest alike.
DialogRequest check_error(const std::string& text) {
  return {"Güncelleme denetlenemedi", "İnternet bağlantınızı denetleyip yeniden deneyin.\n\n" + text,
          DialogKind::warning, std::nullopt};
}

// The installer's text alone: no advice about the connection before it.
DialogRequest updated_elsewhere(const std::string& text) {
  return {"Morvellan güncellemeleri", text, DialogKind::info, std::nullopt};
}

// Used for a failed install and for a failed restart, which the user sees as the same box. The
// address in it has to match the one the table test passes in CheckInfo.
DialogRequest install_error(const std::string& text) {
  return {"Güncelleme yapılamadı",
          "Güncelleme kurulamadı: " + text +
              "\n\nwww.ornek.com.tr adresinden kurulum dosyasını indirip kurabilirsiniz.",
          DialogKind::error, std::nullopt};
}

void expect_same_box(const DialogRequest& actual, const DialogRequest& expected) {
  EXPECT_EQ(actual.title, expected.title);
  EXPECT_EQ(actual.message, expected.message);
  EXPECT_EQ(actual.kind, expected.kind);
  EXPECT_EQ(actual.take_focus, expected.take_focus);
  // Stops here on a mismatch, because the lines below dereference the buttons of both boxes. An
  // ASSERT returns from this helper alone; the calling test goes on, already marked as failed.
  ASSERT_EQ(actual.buttons.has_value(), expected.buttons.has_value());
  if (expected.buttons) {
    EXPECT_EQ(actual.buttons->confirm, expected.buttons->confirm);
    EXPECT_EQ(actual.buttons->decline, expected.buttons->decline);
    EXPECT_EQ(actual.buttons->decline_is_default, expected.buttons->decline_is_default);
  }
}

void expect_same_boxes(const std::vector<DialogRequest>& actual, const std::vector<DialogRequest>& expected) {
  // The sizes must agree before the loop indexes both vectors with the same i.
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i) {
    // Adds the index to a failure message, which otherwise could not tell which box of the list
    // differed.
    SCOPED_TRACE(i);
    expect_same_box(actual[i], expected[i]);
  }
}

// One row of the failure table, in one mode.
struct Row {
  // Also becomes the last part of the test's name, so it must be unique in the table and hold
  // nothing but letters, digits and underscores.
  const char* name;
  bool user_requested;
  // Fills in the answers in place; a Case holds a mutex and so can't be copied or returned
  // ready-made from a table.
  std::function<void(Case&)> prepare;
  std::vector<DialogRequest> shown;
  bool was_asked;
  int installed;
  int restarted;
  // The running flag once the check has returned. It stays true after a successful restart, so no
  // further check can start in a process that is about to be replaced, and is false in the other
  // rows.
  bool flag_after;
};

// GoogleTest finds this through the argument's namespace and prints the name in a failure instead
// of the raw bytes of the row.
void PrintTo(const Row& line, std::ostream* os) { *os << line.name; }

class CheckFlow : public testing::TestWithParam<Row> {};

TEST_P(CheckFlow, FollowsTheTable) {
  const Row& line = GetParam();
  Case s;
  // Must come before the check, which reads its answers from this Case through the fakes.
  line.prepare(s);
  FakeFactory installer(s);
  FakeDialogs dialogs(s);
  std::atomic<bool> running = false;

  morvellan::update_check(installer, dialogs, CheckInfo{line.user_requested, "3.1", "www.ornek.com.tr"},
                          running);

  EXPECT_EQ(s.clients_requested, 1);
  // An installation something else updates never asks the server.
  if (s.updated_elsewhere) {
    EXPECT_EQ(s.checked, 0);
  }
  expect_same_boxes(s.shown, line.shown);
  if (line.was_asked) {
    // Checked with ASSERT since the next line reads the first element.
    ASSERT_EQ(s.asked.size(), 1u);
    expect_same_box(s.asked[0], confirm_box_32());
    // The box was waited for on another thread (the blocking pool), not the caller's.
    EXPECT_NE(s.asking_thread, std::this_thread::get_id());
  } else {
    EXPECT_TRUE(s.asked.empty());
  }
  EXPECT_EQ(s.installed, line.installed);
  if (s.installed) {
    EXPECT_EQ(s.installed_version, "3.2.0");
  }
  EXPECT_EQ(s.restarted, line.restarted);
  // Every restart comes after the pages agreed to be left.
  EXPECT_EQ(s.asked_to_leave, line.restarted);
  EXPECT_EQ(s.kept_running, 0);
  EXPECT_EQ(running.load(), line.flag_after);
}

auto no_client = [](Case& s) { s.client_error = "güncelleme anahtarı kullanılamıyor"; };
auto unreadable_manifest = [](Case& s) { s.check_result = error("güncelleme bildirimi geçerli JSON değil"); };
const std::string package_manager_text =
    "Bu kurulum sistemin paket yöneticisiyle güncellenir; uygulama yalnızca kendi klasörüne kurulduğunda "
    "kendini güncelleyebilir (/usr başka programların da kullandığı ortak bir klasör)";
// Nothing to set: a fresh Case already answers that there is no update.
auto up_to_date = [](Case&) {};
auto offer = [](Case& s) { s.check_result = std::optional<Update>(update_320()); };
// An offer with confirm left at false, its starting value, which is the answer of a user who puts
// the update off.
auto declined = [](Case& s) { offer(s); };
auto not_ours = [](Case& s) {
  s.updated_elsewhere = package_manager_text;
  offer(s);  // would be offered, were the server asked
};
auto install_fails = [](Case& s) {
  offer(s);
  s.confirm = true;
  s.install = error("paket imzası doğrulanamadı");
};
// Install and restart keep their starting value, a success, so the check runs through to the end.
auto installs = [](Case& s) {
  offer(s);
  s.confirm = true;
};
auto restart_fails = [](Case& s) {
  installs(s);
  s.restart_result = error("yeni sürüm başlatılamadı");
};
auto box_fails = [](Case& s) {
  offer(s);
  s.confirm = true;  // never seen: the waiting work fails
  s.confirm_throws = true;
};

// Most outcomes come in two modes. What goes wrong before the question, and being up to date, is
// reported to a user who asked and kept quiet on a scheduled check. Once the user has confirmed, a
// failure is shown in both modes. Traced for RestartFails_Scheduled: the question is asked, one
// install and one restart are counted, the error box appears and the flag is cleared for a later
// check.
INSTANTIATE_TEST_SUITE_P(
    Table, CheckFlow,
    testing::Values(Row{"NoClient_UserRequested",
                        true,
                        no_client,
                        {check_error("güncelleme anahtarı kullanılamıyor")},
                        false,
                        0,
                        0,
                        false},
                    Row{"NoClient_Scheduled", false, no_client, {}, false, 0, 0, false},
                    Row{"ManifestUnreadable_UserRequested",
                        true,
                        unreadable_manifest,
                        {check_error("güncelleme bildirimi geçerli JSON değil")},
                        false,
                        0,
                        0,
                        false},
                    Row{"ManifestUnreadable_Scheduled", false, unreadable_manifest, {}, false, 0, 0, false},
                    Row{"UpdatedElsewhere_UserRequested",
                        true,
                        not_ours,
                        {updated_elsewhere(package_manager_text)},
                        false,
                        0,
                        0,
                        false},
                    Row{"UpdatedElsewhere_Scheduled", false, not_ours, {}, false, 0, 0, false},
                    Row{"UpToDate_UserRequested", true, up_to_date, {up_to_date_box()}, false, 0, 0, false},
                    Row{"UpToDate_Scheduled", false, up_to_date, {}, false, 0, 0, false},
                    Row{"Declined_UserRequested", true, declined, {}, true, 0, 0, false},
                    Row{"Declined_Scheduled", false, declined, {}, true, 0, 0, false},
                    Row{"BoxFails_UserRequested", true, box_fails, {}, true, 0, 0, false},
                    Row{"InstallFails_UserRequested",
                        true,
                        install_fails,
                        {install_error("paket imzası doğrulanamadı")},
                        true,
                        1,
                        0,
                        false},
                    Row{"InstallFails_Scheduled",
                        false,
                        install_fails,
                        {install_error("paket imzası doğrulanamadı")},
                        true,
                        1,
                        0,
                        false},
                    Row{"Installed_UserRequested", true, installs, {}, true, 1, 1, true},
                    Row{"Installed_Scheduled", false, installs, {}, true, 1, 1, true},
                    Row{"RestartFails_Scheduled",
                        false,
                        restart_fails,
                        {install_error("yeni sürüm başlatılamadı")},
                        true,
                        1,
                        1,
                        false}),
    [](const auto& row) { return std::string(row.param.name); });

// A page whose user chose to stay: no restart, the running version goes on as the installed one,
// nothing is reported, and the next check offers the same release again.
TEST(PageStays, TheRestartIsAbandonedAndTheReleaseOfferedAgain) {
  // Both modes must behave alike here, since by this point the user has already agreed to the
  // update.
  for (const bool user_requested : {true, false}) {
    SCOPED_TRACE(user_requested);
    Case s;
    installs(s);
    s.pages_leave = false;
    FakeFactory installer(s);
    FakeDialogs dialogs(s);
    std::atomic<bool> running = false;

    morvellan::update_check(installer, dialogs, CheckInfo{user_requested, "3.1", "www.ornek.com.tr"},
                            running);
    EXPECT_EQ(s.installed, 1);
    EXPECT_EQ(s.asked_to_leave, 1);
    EXPECT_EQ(s.restarted, 0);
    EXPECT_EQ(s.kept_running, 1);
    EXPECT_TRUE(s.shown.empty());
    // If the flag were still set, the second check below would return at once and never repeat the
    // offer.
    EXPECT_FALSE(running.load());

    // The same Case serves the second check, so its records add up: two questions in all, but one
    // restart, as the first check stopped before it.
    s.pages_leave = true;
    morvellan::update_check(installer, dialogs, CheckInfo{user_requested, "3.1", "www.ornek.com.tr"},
                            running);
    ASSERT_EQ(s.asked.size(), 2u);
    expect_same_box(s.asked[1], confirm_box_32());
    EXPECT_EQ(s.restarted, 1);
  }
}

TEST(CheckFlag, ACheckWhileOneRunsEndsAtOnce) {
  Case s;
  s.check_result = std::optional<Update>(update_320());
  FakeFactory installer(s);
  std::atomic<bool> running = false;

  // The first check holds its confirmation box open until the second one has come and gone.
  morvellan::test::Latch was_asked(1), release(1);
  struct BlockingDialogs : FakeDialogs {
    BlockingDialogs(Case& s, morvellan::test::Latch& was_asked, morvellan::test::Latch& release)
        : FakeDialogs(s), was_asked_(was_asked), release_(release) {}
    bool show_and_wait(DialogRequest request) override {
      // The base call takes the Case's lock and gives it back on return, before the wait below.
      // Waiting with the lock held would block the test's own look at the records while the box is
      // open. Recording first also means the request is in place when was_asked opens.
      FakeDialogs::show_and_wait(std::move(request));
      was_asked_.count_down();
      release_.wait();
      // Declines whatever the Case says, so the first check ends without an install.
      return false;
    }
    morvellan::test::Latch& was_asked_;
    morvellan::test::Latch& release_;
  } dialogs(s, was_asked, release);

  // Runs on its own thread because update_check doesn't return until the box is answered, and the
  // box is answered by this test.
  std::thread first([&] {
    morvellan::update_check(installer, dialogs, CheckInfo{false, "3.1", "w"}, running);
  });
  // From here the first check is known to hold the flag and to be waiting at its box, so the
  // second call can't win the race and become the running one.
  was_asked.wait();
  EXPECT_TRUE(running.load());
  morvellan::update_check(installer, dialogs, CheckInfo{true, "3.1", "w"}, running);
  {
    std::lock_guard k(s.lock);
    EXPECT_EQ(s.clients_requested, 1);  // the second check asked nothing of the installer
    EXPECT_TRUE(s.shown.empty());
    EXPECT_EQ(s.asked.size(), 1u);
  }
  EXPECT_TRUE(running.load());  // and left the running check's flag alone
  // Has to come before the join: the first check can't end while its box waits for this latch.
  release.count_down();
  first.join();
  EXPECT_FALSE(running.load());

  // Declined: the same release is offered again by the next check.
  s.confirm = false;
  // These dialogs answer from the Case without waiting, so the last check can run on the test's
  // own thread.
  FakeDialogs plain(s);
  morvellan::update_check(installer, plain, CheckInfo{true, "3.1", "w"}, running);
  EXPECT_EQ(s.clients_requested, 2);
  ASSERT_EQ(s.asked.size(), 2u);
  expect_same_box(s.asked[1], confirm_box_32());
}

// The flag is set by the test and not by a check. The call must return before asking for a client
// and must not clear a flag it didn't take.
TEST(CheckFlag, ATakenFlagIsLeftAsItIs) {
  Case s;
  FakeFactory installer(s);
  FakeDialogs dialogs(s);
  std::atomic<bool> running = true;
  morvellan::update_check(installer, dialogs, CheckInfo{true, "3.1", "w"}, running);
  EXPECT_EQ(s.clients_requested, 0);
  EXPECT_TRUE(s.shown.empty());
  EXPECT_TRUE(running.load());
}

TEST(CheckFlag, ManyQuickRequestsRunOneCheck) {
  Case s;
  s.check_result = std::optional<Update>(update_320());
  FakeFactory installer(s);
  // The first check to ask holds its box open until every other request has ended; a check
  // that slipped past the flag would ask too (and is counted, not held).
  morvellan::test::Latch was_asked(1), release(1);
  std::atomic<int> askers = 0;
  struct BlockingDialogs : FakeDialogs {
    using FakeDialogs::FakeDialogs;
    morvellan::test::Latch* was_asked;
    morvellan::test::Latch* release;
    std::atomic<int>* askers;
    bool show_and_wait(DialogRequest request) override {
      FakeDialogs::show_and_wait(std::move(request));
      // fetch_add returns the count before the addition, so the first asker gets 0 and waits. A
      // second one would get 1 and return straight away; were it held too, the loop below would
      // never see seven finished requests and the test would hang instead of failing on the count.
      if (askers->fetch_add(1) == 0) {
        was_asked->count_down();
        release->wait();
      }
      return false;
    }
  } dialogs(s);
  // The inherited constructor takes the Case alone, so these pointers are set by hand, and before
  // a thread starts that could use them.
  dialogs.was_asked = &was_asked;
  dialogs.release = &release;
  dialogs.askers = &askers;
  std::atomic<bool> running = false;

  // One request is held at its box, so the other seven have to finish before it is released; the
  // wait below therefore stops at request_count - 1.
  constexpr int request_count = 8;
  std::atomic<int> finished = 0;
  std::vector<std::thread> requests;
  for (int i = 0; i < request_count; ++i)
    requests.emplace_back([&] {
      morvellan::update_check(installer, dialogs, CheckInfo{true, "3.1", "w"}, running);
      // Counted after the call returns, so a finished request is one that can no longer ask.
      ++finished;
    });
  was_asked.wait();
  while (finished.load() < request_count - 1) std::this_thread::yield();
  release.count_down();
  for (auto& t : requests) t.join();
  EXPECT_EQ(s.clients_requested, 1);
  // One asker proves that the seven others were turned away by the flag while the first check was
  // still running.
  EXPECT_EQ(askers.load(), 1);
  EXPECT_FALSE(running.load());
}

// ---- The update-check thread's schedule, on a clock of the test's own ----------------------

using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::seconds;

// Time moves when the test's callbacks add to it, so a schedule of many hours runs at once and
// gives exact times.
struct FakeClock {
  seconds now{0};
  std::vector<std::string> events;
};

TEST(ScheduledCheck, EightSecondsThenSixHoursAfterTheEndOfEachCheck) {
  FakeClock fake_clock;
  // How long each check takes: at once, a confirmation box left open for an hour, five minutes.
  const std::vector<seconds> durations = {seconds(0), hours(1), minutes(5), seconds(0)};
  std::vector<seconds> starts, sleeps;
  std::size_t check_result = 0;

  morvellan::run_scheduled_checks(
      [&](seconds duration) {
        // Noted before the decision to stop, so the refused last wait is in the list: five waits
        // for four checks.
        sleeps.push_back(duration);
        fake_clock.events.push_back("sleep");
        // Returning false ends the schedule. The fifth wait is refused, which also keeps the check
        // callback from reading past the four durations.
        if (sleeps.size() > durations.size()) return false;
        fake_clock.now += duration;
        return true;
      },
      [&] {
        fake_clock.events.push_back("check");
        starts.push_back(fake_clock.now);
        // Moves the clock by the time the check takes, so that the next wait is counted from the
        // check's end and not from its start.
        fake_clock.now += durations[check_result++];
      });

  EXPECT_EQ(fake_clock.events, (std::vector<std::string>{"sleep", "check", "sleep", "check", "sleep", "check",
                                                         "sleep", "check", "sleep"}));
  EXPECT_EQ(sleeps, (std::vector<seconds>{seconds(8), hours(6), hours(6), hours(6), hours(6)}));
  // The first check starts at 8 s and takes no time, so the second starts 6 h later. That one
  // takes an hour: 6 + 1 + 6 puts the third at 13 h. Five minutes for the third and another 6 h of
  // waiting put the fourth at 19 h 5 min, each with the first 8 s on top.
  EXPECT_EQ(starts, (std::vector<seconds>{seconds(8), seconds(8) + hours(6), seconds(8) + hours(13),
                                          seconds(8) + hours(19) + minutes(5)}));
}

// A wait refused the very first time must end the schedule without a check, as when the program
// closes within the first seconds.
TEST(ScheduledCheck, NoCheckBeforeTheFirstWait) {
  int check_result = 0;
  morvellan::run_scheduled_checks([](seconds) { return false; }, [&] { ++check_result; });
  EXPECT_EQ(check_result, 0);
}

}  // namespace
