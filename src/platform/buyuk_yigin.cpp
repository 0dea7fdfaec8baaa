/*
 * Runs work on a thread whose stack size the caller picks, and blocks until it ends. A failure is
 * returned before the work has started, so an error means it never ran.
 */
#include "platform/buyuk_yigin.hpp"

#include <pthread.h>

#include <cstring>

namespace morvellan::platform {

Sonuc<> buyuk_yiginla_calistir(std::size_t yigin_boyutu, std::function<void()> is) {
  // std::thread can't choose its stack size; pthreads can.
  pthread_attr_t nitelik;
  // The pthread calls return the error number themselves; errno isn't used.
  if (int e = pthread_attr_init(&nitelik)) return hata(std::strerror(e));
  if (int e = pthread_attr_setstacksize(&nitelik, yigin_boyutu)) {
    pthread_attr_destroy(&nitelik);
    return hata(std::strerror(e));
  }
  pthread_t is_parcacigi;
  int e = pthread_create(
      &is_parcacigi, &nitelik,
      [](void* veri) -> void* {
        (*static_cast<std::function<void()>*>(veri))();
        return nullptr;
      },
      &is);
  pthread_attr_destroy(&nitelik);
  if (e) return hata(std::string("iş parçacığı başlatılamadı: ") + std::strerror(e));
  // The thread uses `is` by address, so this wait also keeps it alive.
  pthread_join(is_parcacigi, nullptr);
  return {};
}

}  // namespace morvellan::platform
