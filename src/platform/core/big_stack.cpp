/*
 * Gives one piece of work its own thread with a chosen stack size and waits for it to finish. An
 * error result means the work was not run.
 */
#include "platform/core/big_stack.hpp"

#include <pthread.h>

#include <cstring>

namespace morvellan::platform {

Result<> run_with_big_stack(std::size_t stack_size, std::function<void()> work) {
  // std::thread can't choose its stack size; pthreads can.
  pthread_attr_t attr;
  if (int e = pthread_attr_init(&attr)) return error(std::strerror(e));
  // A size below the system's minimum is refused here.
  if (int e = pthread_attr_setstacksize(&attr, stack_size)) {
    pthread_attr_destroy(&attr);
    return error(std::strerror(e));
  }
  pthread_t thread;
  int e = pthread_create(
      &thread, &attr,
      [](void* data) -> void* {
        (*static_cast<std::function<void()>*>(data))();
        return nullptr;
      },
      &work);
  pthread_attr_destroy(&attr);
  if (e) return error(std::string("iş parçacığı başlatılamadı: ") + std::strerror(e));
  // `work` is passed by pointer and lives in this frame, so returning before the join would leave
  // the thread with a dangling pointer.
  pthread_join(thread, nullptr);
  return {};
}

}  // namespace morvellan::platform
