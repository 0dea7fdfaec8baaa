// The downloaded installer's check: real programs built by the MinGW-w64 compilers of the test
// build (tests/windows/samples/make_samples.sh, found through MORVELLAN_UPDATE_SAMPLES), read by
// our reader and by the system's own version functions, which must agree.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "win32/core/wide.hpp"
#include "win32/update/pe_image.hpp"

namespace morvellan::platform {
namespace {

std::string samples_dir() {
  const char* dir = std::getenv("MORVELLAN_UPDATE_SAMPLES");
  return dir ? dir : "";
}

// A missing sample gives an empty vector, which the parameterized tests catch before they check
// anything else.
std::vector<std::uint8_t> read_sample(const std::string& name) {
  std::ifstream file(samples_dir() + "\\" + name, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), {});
}

struct InstallerCase {
  const char* file;
  const char* offered_version;
  const char* error_part;  // nullptr: accepted
};

// googletest finds this by its name and the row's type, so it must stay in the same namespace.
// Without it a failing row would be printed as raw bytes.
void PrintTo(const InstallerCase& row, std::ostream* out) { *out << row.file << " for " << row.offered_version; }

class InstallerCheck : public testing::TestWithParam<InstallerCase> {};

TEST_P(InstallerCheck, AcceptsOnlyAnX64ProgramOfTheOfferedVersion) {
  const auto& row = GetParam();
  // Checked before the sample is read, so that a missing setting isn't reported as a missing file.
  ASSERT_FALSE(samples_dir().empty()) << "MORVELLAN_UPDATE_SAMPLES is not set";
  auto bytes = read_sample(row.file);
  ASSERT_FALSE(bytes.empty()) << row.file;
  auto checked = check_installer_image(bytes, row.offered_version, pe_machine_amd64);
  if (!row.error_part) {
    EXPECT_TRUE(checked) << checked.error().message;
  } else {
    // Has to stop the test here, because the error may be read only when there is one.
    ASSERT_FALSE(checked);
    EXPECT_NE(checked.error().message.find(row.error_part), std::string::npos) << checked.error().message;
  }
}

// The pre-release part counts: 10.0.0-rc.1 is refused when 10.0.0 is offered. The "numeric" sample
// is refused for its version number rather than its version text, so both are compared. Rows are
// named by their index because file names hold dots and dashes, which test names don't allow, and
// some files appear twice.
INSTANTIATE_TEST_SUITE_P(
    Samples, InstallerCheck,
    testing::Values(
        InstallerCase{"installer-x64-3.2.0.exe", "3.2.0", nullptr},
        InstallerCase{"installer-x64-10.0.0-rc.1.exe", "10.0.0-rc.1", nullptr},
        InstallerCase{"installer-x86-3.2.0.exe", "3.2.0", "işlemcisi için değil (x86; gereken x86-64)"},
        InstallerCase{"installer-x64-3.3.0.exe", "3.2.0", "sürümü (3.3.0) sunulan sürüm (3.2.0) değil"},
        InstallerCase{"installer-x64-3.2.0.exe", "3.2.1", "sürümü (3.2.0) sunulan sürüm (3.2.1) değil"},
        InstallerCase{"installer-x64-10.0.0-rc.1.exe", "10.0.0", "sürümü (10.0.0-rc.1)"},
        InstallerCase{"installer-x64-numeric-3.3.0.exe", "3.2.0", "sürüm numarası (3.3.0)"},
        InstallerCase{"installer-x64-none.exe", "3.2.0", "sürüm bilgisi taşımıyor"},
        InstallerCase{"library-x64-3.2.0.dll", "3.2.0", "bir program değil"},
        InstallerCase{"show_arguments.exe", "3.2.0", "sürüm bilgisi taşımıyor"},
        InstallerCase{"not-a-program.exe", "3.2.0", "bir Windows programı değil"}),
    [](const testing::TestParamInfo<InstallerCase>& info) { return "row" + std::to_string(info.index); });

// What the system's version functions read from the file.
struct SystemVersion {
  // Stays false until the fixed version record has been read; the other fields mean something only
  // when it is true.
  bool present = false;
  std::array<std::uint16_t, 4> file{}, product{};
  std::string product_text;
};

// Asks for the size, loads the block, then queries it. A size of 0 means that the system finds no
// version information, and the result says "not present".
SystemVersion system_version(const std::string& name) {
  SystemVersion out;
  const std::wstring path = widen(samples_dir() + "\\" + name);
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  if (size == 0) return out;
  std::vector<std::uint8_t> data(size);
  if (!GetFileVersionInfoW(path.c_str(), 0, size, data.data())) return out;
  // The query sets this to a place inside data and copies nothing, so data has to live as long as
  // the pointer is used.
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) || !fixed) return out;
  out.present = true;
  out.file = {HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS), HIWORD(fixed->dwFileVersionLS),
              LOWORD(fixed->dwFileVersionLS)};
  out.product = {HIWORD(fixed->dwProductVersionMS), LOWORD(fixed->dwProductVersionMS),
                 HIWORD(fixed->dwProductVersionLS), LOWORD(fixed->dwProductVersionLS)};
  wchar_t* text = nullptr;
  // The middle part of the path is the language and code page of the string table. Without a table
  // under that key the text stays empty while the record still counts as present.
  if (VerQueryValueW(data.data(), L"\\StringFileInfo\\041f04b0\\ProductVersion", reinterpret_cast<void**>(&text),
                     &length) &&
      text)
    out.product_text = narrow(text);
  return out;
}

class ReaderAgreesWithTheSystem : public testing::TestWithParam<const char*> {};

// Machine, format and kind are expected from the sample's name, the version from the system's
// functions.
TEST_P(ReaderAgreesWithTheSystem, OnMachineAndVersionRecord) {
  const std::string name = GetParam();
  auto bytes = read_sample(name);
  ASSERT_FALSE(bytes.empty()) << name;
  auto image = read_pe_image(bytes);
  ASSERT_TRUE(image) << image.error().message;
  const bool x86 = name.find("-x86-") != std::string::npos;
  EXPECT_EQ(image->machine, x86 ? pe_machine_x86 : pe_machine_amd64);
  EXPECT_EQ(image->pe32_plus, !x86);
  EXPECT_EQ(image->executable, !name.ends_with(".dll"));
  EXPECT_EQ(image->subsystem, 3) << "console";

  const SystemVersion expected = system_version(name);
  // Both sides must agree on whether there is a version at all; only then may the record be read
  // below.
  ASSERT_EQ(image->version.has_value(), expected.present);
  if (!expected.present) return;
  EXPECT_EQ(image->version->file_version, expected.file);
  EXPECT_EQ(image->version->product_version, expected.product);
  // The reader returns a list of texts, and these samples must give exactly one.
  ASSERT_EQ(image->version->product_version_texts.size(), 1u);
  EXPECT_EQ(image->version->product_version_texts[0], expected.product_text);
}

// The sample that is no program is left out, since the reader must succeed on each file here.
INSTANTIATE_TEST_SUITE_P(Samples, ReaderAgreesWithTheSystem,
                         testing::Values("installer-x64-3.2.0.exe", "installer-x86-3.2.0.exe",
                                         "installer-x64-10.0.0-rc.1.exe", "installer-x64-numeric-3.3.0.exe",
                                         "installer-x64-none.exe", "library-x64-3.2.0.dll", "show_arguments.exe"));

// Where the last "3.2.0" in UTF-16 ends (the ProductVersion text, after FileVersion's).
std::size_t end_of_last_version_text(const std::vector<std::uint8_t>& bytes, std::size_t& start) {
  const std::u16string text = u"3.2.0";
  // Two bytes to a character, so "3.2.0" is a needle of 10 bytes, without the terminating zero.
  const std::string_view needle(reinterpret_cast<const char*>(text.data()), text.size() * 2);
  const std::string_view haystack(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  start = haystack.rfind(needle);
  // When nothing is found the end is 0 and start is npos, so a caller's test that the end lies
  // beyond some position fails.
  return start == std::string_view::npos ? 0 : start + needle.size();
}

// A download cut short is refused as long as the cut takes any of what the check reads: the
// reader never looks past the bytes it has.
TEST(InstallerBytes, CutBeforeTheVersionTextEndsIsRefused) {
  auto bytes = read_sample("installer-x64-3.2.0.exe");
  // The whole file passes first, so the refusals below come from the cut alone.
  ASSERT_TRUE(check_installer_image(bytes, "3.2.0", pe_machine_amd64));
  std::size_t text_start = 0;
  const std::size_t text_end = end_of_last_version_text(bytes, text_start);
  // Also stops the test when the text wasn't found and the end is 0, which would leave the loop
  // without a single round.
  ASSERT_GT(text_end, 1024u);
  // Tries each length from 0 up to one byte short of the text's end.
  for (std::size_t size = 0; size < text_end; ++size)
    ASSERT_FALSE(check_installer_image(std::span(bytes).first(size), "3.2.0", pe_machine_amd64)) << "cut to " << size;
}

// A damaged byte in the version text makes it another version, which is refused.
TEST(InstallerBytes, DamagedVersionTextIsRefused) {
  auto bytes = read_sample("installer-x64-3.2.0.exe");
  std::size_t text_start = 0;
  const std::size_t text_end = end_of_last_version_text(bytes, text_start);
  ASSERT_GT(text_end, text_start);
  for (std::size_t at = text_start; at < text_end; ++at) {
    // A fresh copy each round, so only one byte is ever wrong.
    auto damaged = bytes;
    // Flips the lowest bit: '3' (0x33) becomes '2' (0x32) and the text reads 2.2.0. In the upper
    // byte of a character it turns 0x0033 into 0x0133, which is no digit at all.
    damaged[at] ^= 0x01;
    ASSERT_FALSE(check_installer_image(damaged, "3.2.0", pe_machine_amd64)) << "byte " << at;
  }
}

}  // namespace
}  // namespace morvellan::platform
