#include "platform/core/task_pool.hpp"

#include <algorithm>

namespace morvellan::platform {

ThreadPool::ThreadPool(std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) workers_.emplace_back([this](std::stop_token stop) { loop(stop); });
}

ThreadPool::~ThreadPool() {
  for (auto& t : workers_) t.request_stop();
  cv_.notify_all();
}

void ThreadPool::submit(std::function<void()> work) {
  {
    std::lock_guard k(mutex_);
    queue_.push_back(std::move(work));
  }
  cv_.notify_one();
}

void ThreadPool::loop(std::stop_token stop) {
  for (;;) {
    std::function<void()> work;
    {
      std::unique_lock k(mutex_);
      if (!cv_.wait(k, stop, [this] { return !queue_.empty(); })) return;
      work = std::move(queue_.front());
      queue_.pop_front();
    }
    work();
  }
}

TaskPool& TaskPool::shared() {
  // Never destroyed: workers may still run when the process ends by exit().
  static auto* pool = new TaskPool();
  return *pool;
}

TaskPool::TaskPool() : workers_(std::max(2u, std::thread::hardware_concurrency())), blocking_(4) {}

}  // namespace morvellan::platform
