// Fixtures for the updater's install tests: executables that look built for this machine (or
// another), and the install manifest that lists a set of archive entries.
#pragma once

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "archive_builder.hpp"

namespace morvellan::test {

// Runs `work` in a child process as a user who can't write `read_only_dir` (root may write
// anywhere: as root the child becomes nobody; otherwise the folder is made read-only meanwhile)
// and returns what it returned; nullopt when the child didn't end normally.
inline std::optional<std::string> run_without_write_access(const std::string& read_only_dir,
                                                           const std::function<std::string()>& work) {
  int fds[2];
  if (pipe(fds) != 0) return std::nullopt;
  const pid_t child = fork();
  if (child < 0) return std::nullopt;
  if (child == 0) {
    close(fds[0]);
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
    if (geteuid() != 0) chmod(read_only_dir.c_str(), 0555);
    const std::string text = work();
    (void)!write(fds[1], text.data(), text.size());
    _exit(0);
  }
  close(fds[1]);
  std::string text;
  char buffer[512];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  close(fds[0]);
  int state = 0;
  waitpid(child, &state, 0);
  chmod(read_only_dir.c_str(), 0755);
  if (!WIFEXITED(state) || WEXITSTATUS(state) != 0) return std::nullopt;
  return text;
}

// The ELF header of this test program, so a fixture is an executable for this machine as far as
// the updater's check reads; `rest` follows it.
inline std::string this_machine_executable(const std::string& rest = "") {
  std::ifstream f("/proc/self/exe", std::ios::binary);
  std::string header(64, '\0');
  f.read(header.data(), 64);
  return header + rest;
}

// The same with another ELF machine number (e_machine, bytes 18-19, in the file's byte order).
inline std::string other_machine_executable(std::uint16_t machine) {
  std::string e = this_machine_executable();
  bool little = e[5] == 1;
  e[18] = static_cast<char>(little ? machine & 0xFF : machine >> 8);
  e[19] = static_cast<char>(little ? machine >> 8 : machine & 0xFF);
  return e;
}

// Every entry of `entries` and every folder on the way, plus the manifest itself, as the install
// writes them.
inline std::string install_manifest_for(const std::vector<Entry>& entries) {
  std::set<std::string> all{"share", "share/morvellan", "share/morvellan/install-manifest"};
  for (const auto& e : entries) {
    std::string path = e.path;
    while (!path.empty() && path.back() == '/') path.pop_back();
    while (!path.empty()) {
      all.insert(path);
      auto slash = path.rfind('/');
      path = slash == std::string::npos ? "" : path.substr(0, slash);
    }
  }
  std::string text = "morvellan install manifest 1\n";
  for (const auto& p : all) text += p + "\n";
  return text;
}

// `entries` with the install manifest that lists them.
inline std::vector<Entry> with_install_manifest(std::vector<Entry> entries) {
  auto manifest = install_manifest_for(entries);
  entries.push_back({"share/morvellan/install-manifest", EntryKind::file, manifest});
  return entries;
}

// A package of `version`: the executable, the version file, one more file, and its manifest.
inline std::vector<Entry> package_tree(const std::string& version, std::size_t padding = 0) {
  return with_install_manifest(
      {{"bin/", EntryKind::dir_path},
       {"bin/morvellan", EntryKind::file, this_machine_executable("echo " + version), 0755},
       {"share/", EntryKind::dir_path},
       {"share/morvellan/", EntryKind::dir_path},
       {"share/morvellan/version", EntryKind::file, version + "\n"},
       {"share/morvellan/data", EntryKind::file, version + std::string(padding, '.')}});
}

inline std::vector<Entry> replaced(std::vector<Entry> entries, const std::string& path, Entry by) {
  for (auto& e : entries)
    if (e.path == path) e = std::move(by);
  return entries;
}

inline std::vector<Entry> without(std::vector<Entry> entries, const std::string& path) {
  std::erase_if(entries, [&](const Entry& e) { return e.path == path; });
  return entries;
}

inline std::vector<Entry> plus(std::vector<Entry> entries, Entry extra) {
  entries.push_back(std::move(extra));
  return entries;
}

}  // namespace morvellan::test
