#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "archive_builder.hpp"
#include "platform/update/install.hpp"

namespace {

namespace fs = std::filesystem;
using morvellan::platform::install_package;
using morvellan::platform::install_place;
using morvellan::platform::InstallPlace;
using morvellan::platform::old_install_path;
using morvellan::platform::remove_old_install;
using morvellan::test::bytes;
using morvellan::test::Entry;
using morvellan::test::make_archive;
using G = morvellan::test::EntryKind;

std::string read_file(const fs::path& path) {
  std::ifstream d(path, std::ios::binary);
  std::ostringstream s;
  s << d.rdbuf();
  return s.str();
}

// The tree as path → contents (links as "-> target"), to compare trees byte for byte.
std::map<std::string, std::string> tree(const fs::path& root) {
  std::map<std::string, std::string> s;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    auto name = it->path().lexically_relative(root).string();
    if (it->is_symlink())
      s[name] = "-> " + fs::read_symlink(it->path()).string();
    else if (it->is_directory())
      s[name] = "/";
    else
      s[name] = read_file(it->path());
  }
  return s;
}

std::vector<Entry> version_tree(const std::string& version, std::size_t padding = 0) {
  return {{"bin/", G::dir_path},
          {"bin/morvellan", G::file, "#!/bin/sh\necho " + version + "\n", 0755},
          {"share/", G::dir_path},
          {"share/morvellan/", G::dir_path},
          {"share/morvellan/surum", G::file, version + std::string(padding, '.')},
          {"share/morvellan/ikinci", G::file, version + std::string(padding, '-')}};
}

void write_file(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

class Install : public testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "kurulum-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    base_dir_ = tmpl;
    fs::permissions(base_dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
    place_ = *install_place(base_dir_ / "morvellan" / "bin" / "morvellan");
    write_file(place_.executable, "#!/bin/sh\necho 3.1.0\n");
    fs::permissions(place_.executable, fs::perms::owner_exec, fs::perm_options::add);
    write_file(place_.root / "share/morvellan/surum", "3.1.0");
    write_file(place_.root / "share/morvellan/eskide-kalan", "yalnız eskide");
    old_tree_ = tree(place_.root);
  }
  void TearDown() override { fs::remove_all(base_dir_); }

  // Only the install tree, and what the install keeps, beside it.
  std::set<std::string> siblings() {
    std::set<std::string> s;
    for (const auto& e : fs::directory_iterator(base_dir_)) s.insert(e.path().filename().string());
    return s;
  }

  fs::path base_dir_;
  InstallPlace place_;
  std::map<std::string, std::string> old_tree_;
};

TEST_F(Install, SwapsTheTreeAndKeepsTheOldOneUntilCleanUp) {
  auto package = make_archive(version_tree("3.2.0"));
  auto r = install_package(bytes(package), place_);
  ASSERT_TRUE(r) << r.error().message;

  EXPECT_EQ(read_file(place_.executable), "#!/bin/sh\necho 3.2.0\n");
  EXPECT_EQ(read_file(place_.root / "share/morvellan/surum"), "3.2.0");
  EXPECT_FALSE(fs::exists(place_.root / "share/morvellan/eskide-kalan"));  // a replaced tree, not a merge
  EXPECT_EQ(tree(old_install_path(place_)), old_tree_);
  EXPECT_EQ(siblings(), (std::set<std::string>{"morvellan", "morvellan.eski"}));

  remove_old_install(place_);
  EXPECT_EQ(siblings(), (std::set<std::string>{"morvellan"}));
  EXPECT_EQ(read_file(place_.root / "share/morvellan/surum"), "3.2.0");
}

TEST_F(Install, ASecondUpdateReplacesTheKeptTree) {
  ASSERT_TRUE(install_package(bytes(make_archive(version_tree("3.2.0"))), place_));
  auto middle = tree(place_.root);
  auto r = install_package(bytes(make_archive(version_tree("3.3.0"))), place_);
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(read_file(place_.root / "share/morvellan/surum"), "3.3.0");
  EXPECT_EQ(tree(old_install_path(place_)), middle);
}

struct InstallRefusalRow {
  const char* name;
  std::function<void(const InstallPlace&)> prepare;
  std::vector<Entry> package;
  const char* expected;
};

void PrintTo(const InstallRefusalRow& line, std::ostream* os) { *os << line.name; }

class InstallRefusal : public Install, public testing::WithParamInterface<InstallRefusalRow> {};

TEST_P(InstallRefusal, LeavesTheInstalledTreeAsItWas) {
  GetParam().prepare(place_);
  auto before = tree(place_.root);
  auto r = install_package(bytes(make_archive(GetParam().package)), place_);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().message.find(GetParam().expected), std::string::npos) << r.error().message;
  EXPECT_EQ(tree(place_.root), before);
  EXPECT_EQ(siblings(), (std::set<std::string>{"morvellan"}));  // the unpacking folder is gone too
}

auto nothing = [](const InstallPlace&) {};

std::vector<Entry> appended(std::vector<Entry> g, Entry extra) {
  g.push_back(std::move(extra));
  return g;
}

INSTANTIATE_TEST_SUITE_P(
    Table, InstallRefusal,
    testing::Values(
        InstallRefusalRow{"PaylasilanOnEk",
                          [](const InstallPlace& y) { write_file(y.root / "include/baska.h", "x"); },
                          version_tree("3.2.0"), "başka dosyalar"},
        InstallRefusalRow{"BinKlasorundeBaskaProgram",
                          [](const InstallPlace& y) { write_file(y.root / "bin/baska-arac", "x"); },
                          version_tree("3.2.0"), "başka dosyalar"},
        InstallRefusalRow{"ProgramYok",
                          nothing,
                          {{"bin/", G::dir_path}, {"share/", G::dir_path}, {"share/x", G::file, "x"}},
                          "bin/morvellan"},
        InstallRefusalRow{
            "ProgramCalistirilamaz",
            nothing,
            {{"bin/", G::dir_path}, {"bin/morvellan", G::file, "x", 0644}, {"share/", G::dir_path}},
            "bin/morvellan"},
        InstallRefusalRow{"ProgramBag",
                          nothing,
                          {{"bin/", G::dir_path},
                           {"bin/gercek", G::file, "x", 0755},
                           {"bin/morvellan", G::symlink, "gercek"},
                           {"share/", G::dir_path}},
                          "bin/morvellan"},
        InstallRefusalRow{"KacanYol", nothing, appended(version_tree("3.2.0"), {"../disari", G::file, "x"}),
                          "dışına"},
        InstallRefusalRow{"BosPaket", nothing, {}, "bin/morvellan"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(Install, GarbageIsRefusedBeforeTheTreeIsTouched) {
  std::string garbage(5000, 'z');
  EXPECT_FALSE(install_package(bytes(garbage), place_));
  EXPECT_EQ(tree(place_.root), old_tree_);
  EXPECT_EQ(siblings(), (std::set<std::string>{"morvellan"}));
}

TEST_F(Install, ATreeThatIsNotWritableIsAClearError) {
  auto package = make_archive(version_tree("3.2.0"));
  // Root may write anywhere: run the install as an ordinary user in a child process.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(fds[0]);
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
    if (geteuid() != 0) chmod(base_dir_.c_str(), 0555);
    auto r = install_package(bytes(package), place_);
    std::string text = r ? "BASARILI" : r.error().message;
    (void)!write(fds[1], text.data(), text.size());
    _exit(0);
  }
  close(fds[1]);
  std::string text;
  char buf[512];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int state = 0;
  waitpid(child, &state, 0);
  chmod(base_dir_.c_str(), 0755);
  ASSERT_TRUE(WIFEXITED(state) && WEXITSTATUS(state) == 0);
  EXPECT_NE(text.find("yazma izni yok"), std::string::npos) << text;
  EXPECT_NE(text.find("paket yöneticisiyle"), std::string::npos) << text;
  EXPECT_EQ(tree(place_.root), old_tree_);
}

TEST_F(Install, AKillAtAnyMomentLeavesACompleteTree) {
  // Installs alternate between two versions in a child that is killed at staggered moments;
  // whenever it dies, <prefix> must hold one whole version, and the clean-up must leave a tree
  // that the next install can replace.
  constexpr std::size_t padding = 4 << 20;
  const auto a = make_archive(version_tree("A", padding));
  const auto b = make_archive(version_tree("B", padding));
  auto expected = [&](const std::string& version) {
    return std::map<std::string, std::string>{
        {"bin", "/"},
        {"bin/morvellan", "#!/bin/sh\necho " + version + "\n"},
        {"share", "/"},
        {"share/morvellan", "/"},
        {"share/morvellan/surum", version + std::string(padding, '.')},
        {"share/morvellan/ikinci", version + std::string(padding, '-')}};
  };
  const std::map<std::string, std::map<std::string, std::string>> all_trees = {
      {"eski", old_tree_}, {"A", expected("A")}, {"B", expected("B")}};
  auto which_tree = [&] {
    auto current = tree(place_.root);
    for (const auto& [name, whole] : all_trees)
      if (current == whole) return name;
    return std::string("yarım");
  };
  for (int kind = 0; kind < 12; ++kind) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int i = 0;; ++i) (void)install_package(bytes(i % 2 ? b : a), place_);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(15 + 37 * kind));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_NE(which_tree(), "yarım") << "after kill " << kind;
    remove_old_install(place_);
    EXPECT_EQ(siblings(), (std::set<std::string>{"morvellan"})) << "kill " << kind;
  }
  auto r = install_package(bytes(make_archive(version_tree("3.2.0"))), place_);
  EXPECT_TRUE(r) << r.error().message;
}

struct PlaceRow {
  const char* executable;
  const char* root;  // nullptr: refused
};

class InstallPlaceTable : public testing::TestWithParam<PlaceRow> {};

TEST_P(InstallPlaceTable, PrefixComesFromBin) {
  auto y = install_place(GetParam().executable);
  if (!GetParam().root) {
    EXPECT_FALSE(y);
    return;
  }
  ASSERT_TRUE(y) << y.error().message;
  EXPECT_EQ(y->root, GetParam().root);
  EXPECT_EQ(y->executable, GetParam().executable);
}

INSTANTIATE_TEST_SUITE_P(
    Table, InstallPlaceTable,
    testing::Values(PlaceRow{"/opt/morvellan/bin/morvellan", "/opt/morvellan"},
                    PlaceRow{"/home/k/.local/opt/morvellan/bin/morvellan", "/home/k/.local/opt/morvellan"},
                    PlaceRow{"/bin/morvellan", nullptr},
                    PlaceRow{"/work/main/build/x/src/morvellan", nullptr}, PlaceRow{"bin/morvellan", nullptr},
                    PlaceRow{"/opt/morvellan/sbin/morvellan", nullptr}));

}  // namespace
