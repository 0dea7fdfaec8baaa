// Runs a callable on a short-lived thread with a stack of a given size and waits for it.
#pragma once

#include <cstddef>
#include <functional>

#include "platform/hata.hpp"

namespace morvellan::platform {

Sonuc<> buyuk_yiginla_calistir(std::size_t yigin_boyutu, std::function<void()> is);

}  // namespace morvellan::platform
