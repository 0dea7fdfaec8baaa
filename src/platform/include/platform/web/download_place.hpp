// Where downloads go on disk: the Downloads folder, the existence query, and the claim of a
// download's place (an empty file that holds the name while the web view writes beside it).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/error.hpp"
#include "platform/web/file_names.hpp"

namespace morvellan::platform {

// The folder made in the home folder when the system names no Downloads folder of its own.
inline constexpr const char* kFallbackDownloadsName = "Downloads";

// The user's Downloads folder: the XDG one when it is a folder other than the home folder itself
// (where a file named by a server could be read at the next login); otherwise "Downloads" in the
// home folder, made (private to the user) when missing. Nothing when neither can be had.
std::optional<std::string> downloads_dir();

// The same choice over the configured folder (may be null) and the home folder.
std::optional<std::string> downloads_dir_for(const char* configured, const std::string& home);

// Whether anything is at the path: a file, a folder, a link (even one that leads nowhere: writing
// there would follow it out of the folder). A failure to read the metadata counts as nothing.
bool path_is_taken(const std::string& path);

// The names the file system of the folder `dir` takes (Linux: its own name limit, as pathconf
// reports it; Windows: kWindowsFileNames).
FileNameRules file_name_rules(const std::string& dir);

// The private folder of one download, beside its claimed name: ".indiriliyor-" and a random part.
inline constexpr const char* kStagingPrefix = ".indiriliyor-";
// The record in it that names the claimed file, so that what an interrupted run left behind can
// be told from a user's own files.
inline constexpr const char* kClaimRecordName = "claim";

// Removes what downloads in `dir` left when the client ended in their middle: each private folder
// whose record is intact (a folder of the user's, named so and holding a valid record), with what
// the web view had written in it, and the empty file that held its name, when that is still the
// very file the claim made and still empty. A folder without a valid record, and any file that is
// not the claim's (replaced, written to, linked), stays as it is. Run before any download starts.
void remove_download_leftovers(const std::string& dir);

// A claimed place for one download. The name is held by an empty file created exclusively, so
// a later download can't be given it; the web view writes into a private folder beside it
// (it fails on a destination that exists, and deletes it), and only a complete file is moved
// onto the name. Whatever was at the path before is never touched. The private folder holds a
// record of the claim for remove_download_leftovers.
class DownloadPlace {
 public:
  // Fails when anything is at `target` or the folder can't be written.
  static Result<DownloadPlace> claim(const std::string& target);

  DownloadPlace(DownloadPlace&& o) noexcept;
  DownloadPlace& operator=(DownloadPlace&& o) noexcept;
  DownloadPlace(const DownloadPlace&) = delete;
  DownloadPlace& operator=(const DownloadPlace&) = delete;
  ~DownloadPlace();

  const std::string& target() const { return target_; }
  // Where the web view is to write the file; nothing is there yet.
  const std::string& write_path() const { return write_path_; }

  // Moves the written file onto the claimed name. Refuses, replacing nothing, when the name no
  // longer holds this claim's empty file.
  Result<> complete();
  // Removes the private folder and, unless completed, the claim while it is still this one's.
  void release();

 private:
  DownloadPlace() = default;
  bool claim_intact() const;

  std::string target_;
  std::string dir_;  // private, beside the target
  std::string write_path_;
  // The claim file's identity on disk.
  std::uint64_t device_ = 0;
  std::uint64_t inode_ = 0;
  bool completed_ = false;
  bool empty_ = true;  // moved from, or already released
};

}  // namespace morvellan::platform
