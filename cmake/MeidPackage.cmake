# The Debian package meid-station_<version>_amd64.deb, made by CPack from the install rules
# (the package preset: `cpack --preset package`). The station's files lie in
# /usr/lib/meid-station; the launcher /usr/bin/meid-station lays a station folder out from
# them and runs the station there, for the desktop entry and for the systemd user unit
# meid-station@.service, whose instance names the folder. The package depends on what the
# program links (found by dpkg-shlibdeps: Qt, libsodium, the CUPS client library) and on
# what it loads at run time: unixODBC, its SQLite, PostgreSQL and SQL Server drivers, and a
# font for the Chinese texts.
if(MEID_PACKAGE)
    install(PROGRAMS ${PROJECT_SOURCE_DIR}/cmake/debian/meid-station DESTINATION bin)
    install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/meid-station.desktop DESTINATION share/applications)
    install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/meid-station@.service DESTINATION lib/systemd/user)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME meid-station)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "MEID programming station for CDMA handsets")
set(CPACK_PACKAGE_DESCRIPTION "The production-line station that writes the MEID into CDMA handsets (MEID),\n\
the production database library (libSQL.so), the label text library (libTextsub.so), the MEID\n\
pool tool meid-pool, the line monitor meid-line-monitor (a web page of the line), and simulators\n\
of a handset and of a power supply.")
set(CPACK_PACKAGE_CONTACT "MEID station developers <meid-station@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libodbc2, libsqliteodbc, odbc-postgresql, tdsodbc, fonts-wqy-microhei")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/cmake/debian/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
