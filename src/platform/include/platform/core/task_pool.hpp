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

class ThreadPool {
 public:
  explicit ThreadPool(std::size_t count);
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  void submit(std::function<void()> work);

 private:
  void loop();
  std::mutex mutex_;
  // A plain flag and condition variable rather than std::jthread's stop tokens: with MinGW's
  // GCC 12 library, a stop request racing a waiting worker's callback can hang for good.
  std::condition_variable cv_;
  bool stopping_ = false;
  std::deque<std::function<void()>> queue_;
  std::vector<std::thread> workers_;
};

class TaskPool {
 public:
  // Process-wide runtime, created on first use; ended at exit, its workers joined.
  static TaskPool& shared();

  void submit(std::function<void()> task) { workers_.submit(std::move(task)); }

  // Runs blocking work on the blocking pool and hands back a future of its result.
  template <class F>
  auto blocking(F&& work) -> std::future<std::invoke_result_t<F>> {
    auto task = std::make_shared<std::packaged_task<std::invoke_result_t<F>()>>(std::forward<F>(work));
    auto future = task->get_future();
    blocking_.submit([task] { (*task)(); });
    return future;
  }

 private:
  TaskPool();
  ThreadPool workers_;
  ThreadPool blocking_;
};

}  // namespace morvellan::platform
