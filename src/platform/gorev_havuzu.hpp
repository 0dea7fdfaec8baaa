// The async runtime: a pool of worker threads for tasks and a separate pool for work that
// blocks (waiting on a dialog, for instance), so that blocking never starves the workers.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace morvellan::platform {

class IsParcacigiHavuzu {
 public:
  explicit IsParcacigiHavuzu(std::size_t sayi);
  ~IsParcacigiHavuzu();
  IsParcacigiHavuzu(const IsParcacigiHavuzu&) = delete;
  IsParcacigiHavuzu& operator=(const IsParcacigiHavuzu&) = delete;

  void gonder(std::function<void()> is);

 private:
  void dongu(std::stop_token dur);
  std::mutex kilit_;
  std::condition_variable_any bekleme_;
  std::deque<std::function<void()>> kuyruk_;
  std::vector<std::jthread> isciler_;
};

class GorevHavuzu {
 public:
  // Process-wide runtime, created on first use.
  static GorevHavuzu& ortak();

  void gonder(std::function<void()> gorev) { isciler_.gonder(std::move(gorev)); }

  // Runs blocking work on the blocking pool and hands back a future of its result.
  template <class F>
  auto engelleyen(F&& is) -> std::future<std::invoke_result_t<F>> {
    auto gorev = std::make_shared<std::packaged_task<std::invoke_result_t<F>()>>(std::forward<F>(is));
    auto gelecek = gorev->get_future();
    engelleyenler_.gonder([gorev] { (*gorev)(); });
    return gelecek;
  }

 private:
  GorevHavuzu();
  IsParcacigiHavuzu isciler_;
  IsParcacigiHavuzu engelleyenler_;
};

}  // namespace morvellan::platform
