# Installation into a prefix and the Debian package built from it.
#
# The program is installed as "tobrel". Its folder (/usr/bin) is not
# writable for users, so an installed program keeps its catalogue in the
# user's data folder (ops/CatalogLocation.h).
include(GNUInstallDirs)

set(TOBREL_APP_ID org.tobrel.Tobrel)
set(TOBREL_RELEASE_DATE "2026-12-12" CACHE STRING "Release date in the AppStream metainfo")

install(PROGRAMS $<TARGET_FILE:Tobrel> DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME tobrel)
# Stripped like an installed target would be (cmake --install --strip, cpack).
install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND \"${CMAKE_STRIP}\"
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/tobrel\")
endif()")
install(FILES ${CMAKE_CURRENT_LIST_DIR}/${TOBREL_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/${TOBREL_APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/${TOBREL_APP_ID}.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128/apps)
configure_file(${CMAKE_CURRENT_LIST_DIR}/${TOBREL_APP_ID}.metainfo.xml
               ${CMAKE_BINARY_DIR}/packaging/${TOBREL_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/${TOBREL_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tobrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "disk catalogue: register disks, search them unplugged")
set(CPACK_PACKAGE_DESCRIPTION
    "Tobrel scans a volume or a folder and writes one record per file into a \
catalogue, so that the disk can be browsed and searched while it is \
unplugged. The interface is Japanese.")
set(CPACK_PACKAGE_CONTACT "Tobrel maintainers <maintainers@tobrel.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# The shared libraries (Qt Core, Gui and Widgets, SQLite, the C++ runtime)
# are found by dpkg-shlibdeps; what is only run or drawn with is named here:
# xdg-open opens catalogued files, the CJK font draws the Japanese texts,
# Qt's translations give its standard buttons Japanese texts (キャンセル).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "xdg-utils")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk, qt6-translations-l10n")
include(CPack)
