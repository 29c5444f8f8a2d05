# What `cmake --install` puts below the prefix, as a C library is shipped on Linux:
#
#   lib/libZelmorantMolvix.so.1.0.3 (with the links .so.1 and .so) and, beside it, the
#       HTTP module libZelmorantMolvixInternet.so that the library loads from its folder
#   include/ZelmorantMolvix.h
#   share/ZelmorantMolvix/Molvix.dat  the starter product data, which zm-pack new-game
#       copies into a new game folder
#   lib/cmake/ZelmorantMolvix/  find_package(ZelmorantMolvix): ZelmorantMolvix::ZelmorantMolvix
#   lib/pkgconfig/ZelmorantMolvix.pc
#   bin/zm-sign, bin/zm-pack, bin/zm-preview
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(ZM_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/ZelmorantMolvix)
set(ZM_INSTALL_PKGCONFIGDIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

install(TARGETS ZelmorantMolvix EXPORT ZelmorantMolvixTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS ZelmorantMolvixInternet LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} NAMELINK_SKIP)
install(FILES ${CMAKE_SOURCE_DIR}/interface/ZelmorantMolvix.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS zm-sign zm-pack zm-preview RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(EXPORT ZelmorantMolvixTargets NAMESPACE ZelmorantMolvix:: DESTINATION ${ZM_INSTALL_CMAKEDIR})
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/ZelmorantMolvixConfig.cmake.in
  ${CMAKE_BINARY_DIR}/install/ZelmorantMolvixConfig.cmake
  INSTALL_DESTINATION ${ZM_INSTALL_CMAKEDIR})
# A game built against 1.x runs with any later 1.x: the soname changes with the major
# version only.
write_basic_package_version_file(${CMAKE_BINARY_DIR}/install/ZelmorantMolvixConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/install/ZelmorantMolvixConfig.cmake
              ${CMAKE_BINARY_DIR}/install/ZelmorantMolvixConfigVersion.cmake
        DESTINATION ${ZM_INSTALL_CMAKEDIR})

# The pkg-config file finds the prefix from its own folder, so it stays right wherever
# the install is put (`cmake --install --prefix` chooses the prefix after configuring).
file(RELATIVE_PATH ZM_PKGCONFIG_TO_PREFIX /${ZM_INSTALL_PKGCONFIGDIR} /)
string(REGEX REPLACE "/$" "" ZM_PKGCONFIG_TO_PREFIX "${ZM_PKGCONFIG_TO_PREFIX}")
configure_file(${CMAKE_SOURCE_DIR}/cmake/ZelmorantMolvix.pc.in ${CMAKE_BINARY_DIR}/install/ZelmorantMolvix.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/install/ZelmorantMolvix.pc DESTINATION ${ZM_INSTALL_PKGCONFIGDIR})

install(FILES ${ZM_STARTER_ARCHIVE} DESTINATION ${CMAKE_INSTALL_DATADIR}/ZelmorantMolvix)
