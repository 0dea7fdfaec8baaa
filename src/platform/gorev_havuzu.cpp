/*
 * Worker threads share one locked queue: gonder appends a job and wakes a worker, and dongu takes
 * jobs from the front.
 */
#include "platform/gorev_havuzu.hpp"

#include <algorithm>

namespace morvellan::platform {

IsParcacigiHavuzu::IsParcacigiHavuzu(std::size_t sayi) {
  for (std::size_t i = 0; i < sayi; ++i)
    isciler_.emplace_back([this](std::stop_token dur) { dongu(dur); });
}

// The threads are the last member, so they are joined before the queue and lock go.
IsParcacigiHavuzu::~IsParcacigiHavuzu() {
  for (auto& t : isciler_) t.request_stop();
  bekleme_.notify_all();
}

void IsParcacigiHavuzu::gonder(std::function<void()> is) {
  {
    std::lock_guard k(kilit_);
    kuyruk_.push_back(std::move(is));
  }
  bekleme_.notify_one();
}

void IsParcacigiHavuzu::dongu(std::stop_token dur) {
  for (;;) {
    std::function<void()> is;
    {
      std::unique_lock k(kilit_);
      // False only when stopping with an empty queue, so jobs already queued still run.
      if (!bekleme_.wait(k, dur, [this] { return !kuyruk_.empty(); })) return;
      is = std::move(kuyruk_.front());
      kuyruk_.pop_front();
    }
    // Outside the lock, so a job may call gonder itself.
    is();
  }
}

GorevHavuzu& GorevHavuzu::ortak() {
  // Never destroyed: workers may still run when the process ends by exit().
  static auto* havuz = new GorevHavuzu();
  return *havuz;
}

GorevHavuzu::GorevHavuzu()
    : isciler_(std::max(2u, std::thread::hardware_concurrency())), engelleyenler_(4) {}

}  // namespace morvellan::platform
