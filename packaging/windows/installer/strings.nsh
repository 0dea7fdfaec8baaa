; What the installer and the uninstaller say of their own, in Turkish; the pages' own texts come
; from NSIS's Turkish language file.

LangString SectionClient ${LANG_TURKISH} "Morvellan"
LangString SectionDesktop ${LANG_TURKISH} "Masaüstü kısayolu"
LangString SectionUserData ${LANG_TURKISH} "Kullanıcı verileri (pencere yerleri, web görünümü verileri ve oturumlar)"

LangString RuntimeMissing ${LANG_TURKISH} "Morvellan, Microsoft Edge WebView2 Runtime ile çalışır ve bu bilgisayarda WebView2 Runtime yüklü değil. Kurulum yapılmadı.$\r$\n$\r$\nMicrosoft'un WebView2 Runtime indirme sayfası açılsın mı? Runtime'ı yükledikten sonra kurulumu yeniden başlatın."
LangString NeedsAdministrator ${LANG_TURKISH} "Tüm kullanıcılar için kurulum (/allusers) yönetici izni gerektirir. Kurulumu yönetici olarak başlatın."
LangString UninstallNeedsAdministrator ${LANG_TURKISH} "Bu kurulum tüm kullanıcılar içindir; kaldırmak yönetici izni gerektirir."
LangString ClientRunning ${LANG_TURKISH} "Morvellan hâlâ çalışıyor. Devam etmek için Morvellan'ı kapatın ve Yeniden Dene'ye basın."
LangString FolderNotOurs ${LANG_TURKISH} "Seçilen klasör boş değil ve bir Morvellan kurulumu değil:$\r$\n$INSTDIR$\r$\nBaşka bir klasör seçin."
LangString FilesNotWritten ${LANG_TURKISH} "Yeni sürümün dosyaları yazılamadı. Önceki kurulum olduğu gibi duruyor."
LangString NoSpace ${LANG_TURKISH} "Diskte yeni sürüm için yeterli boş alan yok. Önceki kurulum olduğu gibi duruyor."
LangString NotReplaced ${LANG_TURKISH} "Kurulum klasörü değiştirilemedi (bir dosyası kullanımda olabilir). Önceki kurulum olduğu gibi duruyor."
LangString RolledBack ${LANG_TURKISH} "Morvellan ${VERSION} başlatılamadı; önceki sürüm geri yüklendi."

LangString WaitingForClient ${LANG_TURKISH} "Morvellan'ın kapanması bekleniyor…"
LangString CleaningLeftovers ${LANG_TURKISH} "Yarım kalmış bir kurulumun dosyaları temizleniyor…"
LangString Staging ${LANG_TURKISH} "Yeni sürümün dosyaları hazırlanıyor…"
LangString Trying ${LANG_TURKISH} "Yeni sürüm başlatılıyor…"
LangString KeptFiles ${LANG_TURKISH} "Kurulumun yazmadığı dosyalar yerinde bırakıldı: $INSTDIR"
