#include "platform/core/task_pool.hpp"

#include <algorithm>

#include "platform/core/ui_thread.hpp"

namespace morvellan::platform {

ThreadPool::ThreadPool(std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) workers_.emplace_back([this] { loop(); });
}

ThreadPool::~ThreadPool() {
  {
    std::lock_guard k(mutex_);
    stopping_ = true;
  }
  cv_.notify_all();
  // Each worker ends its current task; queued ones are destroyed unrun.
  for (auto& t : workers_) t.join();
}

void ThreadPool::submit(std::function<void()> work) {
  {
    std::lock_guard k(mutex_);
    queue_.push_back(std::move(work));
  }
  cv_.notify_one();
}

void ThreadPool::loop() {
  for (;;) {
    std::function<void()> work;
    {
      std::unique_lock k(mutex_);
      cv_.wait(k, [this] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      work = std::move(queue_.front());
      queue_.pop_front();
    }
    try {
      work();
    } catch (const UiClosed&) {
      // The program's windows are gone: the task has nothing left to do.
    }
  }
}

TaskPool& TaskPool::shared() {
  // Destroyed when the process ends by exit(), after the UI queue closed: its destructor joins
  // the workers, each once its current task has ended.
  static TaskPool pool;
  return pool;
}

TaskPool::TaskPool() : workers_(std::max(2u, std::thread::hardware_concurrency())), blocking_(4) {}

}  // namespace morvellan::platform
