# Manual pages and the Debian package made by `cpack -G DEB` (scripts/package).
include(GNUInstallDirs)

# Both programs load these from $ORIGIN/../lib/qrf_transcode: names such as
# libplatform.so are no one else's business in the system's folder.
install(TARGETS qrf platform LIBRARY DESTINATION lib/qrf_transcode)

install(FILES ${PROJECT_SOURCE_DIR}/docs/man/qrfconv.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
if(QRF_BUILD_APP)
  install(FILES ${PROJECT_SOURCE_DIR}/docs/man/qrf_transcode.1
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qrf-transcode)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "converts video files into QRF files for portable players")
set(CPACK_PACKAGE_CONTACT "qrf_transcode developers <qrf-transcode@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
# Dependencies as the installed binaries link them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
