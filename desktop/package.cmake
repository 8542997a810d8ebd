# The Debian package: `scripts/package.sh` runs CPack on a Release build. Dependencies come from
# dpkg-shlibdeps; the toolkit's display plugins and the archive's database drivers are named by
# hand because nothing links them.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME meltrix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "${MELTRIX_DEVELOPER}")
set(CPACK_PACKAGE_CONTACT "${MELTRIX_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "download, chart and save the records of serial data loggers")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libssl3: the report signatures (Ed25519) and their check.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6sql6-sqlite, libssl3")
# Qt's own dialog words (file, message and print dialogs) in German, French and Spanish; the
# driver for a lab's PostgreSQL archive.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, libqt6sql6-psql")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${MELTRIX_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${MELTRIX_HOMEPAGE}")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# The extended description; CPack puts the summary line above it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Meltrix works with a family of ten environmental data loggers (temperature,
humidity, CO2, air pressure and more) attached to a serial port or a
USB-serial adapter. It identifies the logger, shows its status, downloads its
records, charts and tables them, saves and reads its data files, exports them
as CSV or Excel workbooks for spreadsheets, programs the next
recording, monitors readings live, prints and exports PNG images.
.
The package also holds meltrix-sim, a simulated logger on a pseudo-terminal.")
include(CPack)
