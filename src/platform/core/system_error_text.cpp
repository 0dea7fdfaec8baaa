#include "platform/core/system_error_text.hpp"

#include <cerrno>

namespace morvellan::platform {

std::string system_error_text(int errno_value) {
  switch (errno_value) {
    case EACCES:
    case EPERM:
      return "izin yok";
    case ENOENT:
      return "böyle bir dosya ya da klasör yok";
    case EEXIST:
      return "aynı adla bir dosya ya da klasör var";
    case ENOTDIR:
      return "yolun bir parçası klasör değil";
    case EISDIR:
      return "bir klasör";
    case ENOTEMPTY:
      return "klasör boş değil";
    case ENOSPC:
      return "diskte yer kalmadı";
#ifdef EDQUOT
    case EDQUOT:
      return "disk kotası doldu";
#endif
    case EROFS:
      return "dosya sistemi salt okunur";
    case EXDEV:
      return "başka bir dosya sisteminde";
    case EBUSY:
      return "kullanımda";
    case ETXTBSY:
      return "çalışan bir program kullanıyor";
    case EIO:
      return "diskten okunamadı ya da diske yazılamadı";
    case ENAMETOOLONG:
      return "ad çok uzun";
    case ELOOP:
      return "bağlar bir döngü oluşturuyor";
    case EMFILE:
    case ENFILE:
      return "açık dosya sınırına ulaşıldı";
    case ENOMEM:
      return "bellek yetmedi";
    case EAGAIN:
      return "sistem şu an kaynak ayıramıyor";
    case ENOEXEC:
      return "çalıştırılabilir bir program değil";
    case E2BIG:
      return "komut satırı çok uzun";
    case EINVAL:
      return "geçersiz değer";
    case EINTR:
      return "kesildi";
    default:
      return "sistem hatası " + std::to_string(errno_value);
  }
}

std::string system_error_text(const std::error_code& code) {
  // The generic and system categories both carry errno values on POSIX; elsewhere only the
  // generic one does.
  if (code.category() == std::generic_category()) return system_error_text(code.value());
#ifndef _WIN32
  if (code.category() == std::system_category()) return system_error_text(code.value());
#endif
  return "sistem hatası " + std::to_string(code.value());
}

}  // namespace morvellan::platform
