# Installation of the Linux client (filled in with desktop integration).
include(GNUInstallDirs)
install(TARGETS morvellan RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
