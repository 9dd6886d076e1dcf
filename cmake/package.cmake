# The Linux installer: one Debian package of the program, its desktop entry and icon, built
# with `cpack` in the build folder. Its library dependencies are worked out by dpkg-shlibdeps
# from the program itself, so installing the file with apt on a fresh Debian 12 pulls in what
# the program links; the self-update downloads and opens exactly this kind of file.
include(GNUInstallDirs)
install(TARGETS eluvora RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/org.eluvora.desktop.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/web/public/app-icon.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME org.eluvora.desktop.svg)
# The carried content host (cmake/builtin_bibles.cmake), at the folder the file: content base names.
if(ELUVORA_CONTENT_BASE_URL MATCHES "^file:///usr/(.+)$")
  install(DIRECTORY ${ELUVORA_CONTENT_HOST_DIR}/ DESTINATION ${CMAKE_MATCH_1})
elseif(ELUVORA_CONTENT_BASE_URL MATCHES "^file://(/.+)$")
  install(DIRECTORY ${ELUVORA_CONTENT_HOST_DIR}/ DESTINATION ${CMAKE_MATCH_1})
endif()
# The licences of the bundled software (cmake/licenses.cmake), beside the program's own.
install(DIRECTORY ${ELUVORA_LICENSES_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/eluvora)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME eluvora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Eluvora Project")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Offline Bible reading and personal study")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Eluvora Project")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Not found by the library scan: the system's certificate roots that every HTTPS request checks.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "ca-certificates")
# The name the update service publishes: Eluvora_{version}_linux-amd64.deb.
set(CPACK_DEBIAN_FILE_NAME "Eluvora_${PROJECT_VERSION}_linux-amd64.deb")
set(CPACK_STRIP_FILES ON)
include(CPack)
