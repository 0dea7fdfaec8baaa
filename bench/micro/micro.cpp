// Micro benchmarks of the client's own decisions: the download name with every numbered name
// taken, the navigation filter's verdict, and URL parsing over the URL Standard's test inputs.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bridge/download_handler.hpp"
#include "lib/config.hpp"
#include "navigation/panel_address.hpp"
#include "platform/url/url.hpp"
#include "platform/web/download_place.hpp"

namespace {

using namespace morvellan;
namespace fs = std::filesystem;

// ---- Download name -------------------------------------------------------------------------

// A Downloads folder that holds rapor.pdf and rapor (1).pdf … rapor (999).pdf.
struct FullDir {
  fs::path path;
  FullDir() {
    char tmpl[] = "/tmp/morvellan-mikro-XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    path = tmpl;
    std::ofstream(path / "rapor.pdf");
    for (unsigned n = 1; n <= kMaxNumber; ++n)
      std::ofstream(path / ("rapor (" + std::to_string(n) + ").pdf"));
  }
  ~FullDir() { fs::remove_all(path); }
};

DownloadEnv env(const std::string& dir, PathTaken taken) {
  return DownloadEnv{
      .downloads_dir = [dir] { return std::optional<std::string>(dir); },
      .taken = std::move(taken),
      .unique_suffix = time_and_random_suffix,
      .notify = [](const std::string&, const std::string&, const std::string&) {},
  };
}

const platform::DownloadRequest kRequest{.url = "https://panel.localhost:47443/indir/rapor.pdf",
                                         .suggested_path = "/tmp/rapor.pdf"};

// The whole decision on a real folder: 1000 existence checks on the file system, then the
// marked name.
void BM_download_name_999_taken_on_file_system(benchmark::State& status) {
  FullDir dir;
  DownloadHandler handler(env(dir.path.string(), platform::path_is_taken));
  for (auto _ : status) benchmark::DoNotOptimize(handler.requested(kRequest));
}
BENCHMARK(BM_download_name_999_taken_on_file_system)->Unit(benchmark::kMicrosecond);

// The same decision with the file system answered from memory: our own share of the cost.
void BM_download_name_999_taken_in_memory(benchmark::State& status) {
  DownloadHandler handler(env("/tmp/indirilenler", [](const std::string&) { return true; }));
  for (auto _ : status) benchmark::DoNotOptimize(handler.requested(kRequest));
}
BENCHMARK(BM_download_name_999_taken_in_memory)->Unit(benchmark::kMicrosecond);

// ---- Navigation filter -----------------------------------------------------------------------

// What panel windows navigate to: panel pages (most of it), the start page, and the addresses
// that leave for the desktop.
const char* const kNavigationTargets[] = {
    "https://panel.localhost:47443/",
    "https://panel.localhost:47443/musteriler?ara=Ay%C5%9Fe",
    "https://panel.localhost:47443/policeler?durum=yaklasan",
    "morvellan://uygulama.invalid/index.html",
    "https://www.morvellan.com.tr/",
    "http://panel.localhost:47443/",
    "mailto:destek@morvellan.com.tr",
    "tel:+905324112018",
    "about:blank",
    "javascript:void(0)",
};

// The hosts of this build's record, as start-up hands them to the filter.
const PanelHosts& hosts() {
  static const PanelHosts built = build_config().program.hosts;
  return built;
}

// The verdict alone, on addresses already parsed.
void BM_navigation_decision(benchmark::State& status) {
  std::vector<platform::Url> targets;
  for (const char* h : kNavigationTargets) targets.push_back(*platform::parse_url(h));
  for (auto _ : status)
    for (const auto& h : targets) benchmark::DoNotOptimize(decide_navigation(h, hosts()));
  status.SetItemsProcessed(static_cast<int64_t>(status.iterations() * targets.size()));
}
BENCHMARK(BM_navigation_decision);

// What each navigation costs the window: parsing the engine's URI, then the verdict.
void BM_navigation_parse_and_decide(benchmark::State& status) {
  for (auto _ : status)
    for (const char* h : kNavigationTargets) {
      auto url = platform::parse_url(h);
      benchmark::DoNotOptimize(url ? decide_navigation(*url, hosts())
                                   : NavigationOutcome::cancel_and_open_externally);
    }
  status.SetItemsProcessed(static_cast<int64_t>(status.iterations() * std::size(kNavigationTargets)));
}
BENCHMARK(BM_navigation_parse_and_decide);

// ---- URL parsing ---------------------------------------------------------------------------

struct UrlInput {
  std::string input;
  std::optional<platform::Url> base;
  bool has_base = false;
};

const std::vector<UrlInput>& url_inputs() {
  static const std::vector<UrlInput> inputs = [] {
    std::vector<UrlInput> g;
    std::ifstream file(MORVELLAN_TESTDATA_DIR "/wpt-url/urltestdata.json");
    auto data = nlohmann::json::parse(file);
    for (const auto& entry : data) {
      if (!entry.is_object()) continue;  // comments
      UrlInput u;
      u.input = entry.at("input").get<std::string>();
      if (entry.contains("base") && entry["base"].is_string()) {
        u.has_base = true;
        u.base = platform::parse_url(entry["base"].get<std::string>());
        if (!u.base) continue;  // an invalid base is a failure before parsing the input
      }
      g.push_back(std::move(u));
    }
    return g;
  }();
  return inputs;
}

void BM_parse_url_urltestdata(benchmark::State& status) {
  const auto& inputs = url_inputs();
  for (auto _ : status)
    for (const auto& u : inputs)
      benchmark::DoNotOptimize(platform::parse_url(u.input, u.base ? &*u.base : nullptr));
  status.SetItemsProcessed(static_cast<int64_t>(status.iterations() * inputs.size()));
  status.counters["girdi"] = static_cast<double>(inputs.size());
}
BENCHMARK(BM_parse_url_urltestdata)->Unit(benchmark::kMicrosecond);

void BM_parse_url_panel_url(benchmark::State& status) {
  for (auto _ : status)
    benchmark::DoNotOptimize(platform::parse_url("https://panel.localhost:47443/policeler?durum=yaklasan"));
}
BENCHMARK(BM_parse_url_panel_url);

}  // namespace

BENCHMARK_MAIN();
