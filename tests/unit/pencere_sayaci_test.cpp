#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "shell/panel_penceresi.hpp"

using morvellan::sonraki_pencere_etiketi;

TEST(PencereSayaci, LabelsCountUpAndNeverRepeatAcrossThreads) {
  auto ilk = sonraki_pencere_etiketi();
  ASSERT_EQ(ilk.rfind("p-", 0), 0u);
  auto n = std::stoul(ilk.substr(2));
  EXPECT_EQ(sonraki_pencere_etiketi(), "p-" + std::to_string(n + 1));

  constexpr int kIs = 4, kHer = 500;
  std::vector<std::vector<std::string>> etiketler(kIs);
  {
    std::vector<std::jthread> isler;
    for (int i = 0; i < kIs; ++i)
      isler.emplace_back([&, i] {
        for (int j = 0; j < kHer; ++j) etiketler[i].push_back(sonraki_pencere_etiketi());
      });
  }
  std::set<std::string> hepsi;
  for (auto& e : etiketler) hepsi.insert(e.begin(), e.end());
  EXPECT_EQ(hepsi.size(), static_cast<size_t>(kIs * kHer));
  EXPECT_EQ(sonraki_pencere_etiketi(), "p-" + std::to_string(n + 2 + kIs * kHer));
}
