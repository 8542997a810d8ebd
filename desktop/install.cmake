# Desktop integration: icons, AppStream metainfo and man pages, each to its standard place, plus the
# files a Debian package needs under share/doc. The metainfo and man pages carry the project's
# version, filled in here.
set(MELTRIX_DESKTOP_DIR ${CMAKE_CURRENT_LIST_DIR})
set(MELTRIX_DESKTOP_BINARY_DIR ${CMAKE_BINARY_DIR}/desktop)

# The window icon, compiled in so that a program run from the build folder has it too. The PNGs are
# rendered from the SVG by scripts/render-icons.sh.
set(MELTRIX_ICON_SIZES 16 22 24 32 48 64 128 256)
set(MELTRIX_ICON_PNGS)
foreach(size ${MELTRIX_ICON_SIZES})
  list(APPEND MELTRIX_ICON_PNGS ${MELTRIX_DESKTOP_DIR}/icons/meltrix-${size}.png)
endforeach()
qt_add_resources(meltrix_platform meltrix_icons PREFIX /meltrix BASE ${MELTRIX_DESKTOP_DIR}
                 FILES ${MELTRIX_ICON_PNGS})

install(FILES ${MELTRIX_DESKTOP_DIR}/icons/meltrix.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size ${MELTRIX_ICON_SIZES})
  install(FILES ${MELTRIX_DESKTOP_DIR}/icons/meltrix-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME meltrix.png)
endforeach()

set(MELTRIX_METAINFO ${MELTRIX_DESKTOP_BINARY_DIR}/${MELTRIX_APPSTREAM_ID}.metainfo.xml)
configure_file(${MELTRIX_DESKTOP_DIR}/meltrix.metainfo.xml.in ${MELTRIX_METAINFO} @ONLY)
install(FILES ${MELTRIX_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${MELTRIX_DESKTOP_DIR}/meltrix-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME meltrix.xml)

# The command-line tool's bash completion, where bash-completion loads it on first use.
install(FILES ${MELTRIX_DESKTOP_DIR}/meltrix-cli.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME meltrix-cli)

# Man pages, compressed as Debian wants them. A page dropped into man/ is picked up by name.
find_program(GZIP_PROGRAM gzip REQUIRED)
file(GLOB MELTRIX_MAN_SOURCES CONFIGURE_DEPENDS ${MELTRIX_DESKTOP_DIR}/man/*.1.in)
set(MELTRIX_MAN_PAGES)
foreach(source ${MELTRIX_MAN_SOURCES})
  get_filename_component(page ${source} NAME_WLE)
  configure_file(${source} ${MELTRIX_DESKTOP_BINARY_DIR}/man/${page} @ONLY)
  add_custom_command(OUTPUT ${MELTRIX_DESKTOP_BINARY_DIR}/man/${page}.gz
                     COMMAND ${GZIP_PROGRAM} -9nkf ${page}
                     WORKING_DIRECTORY ${MELTRIX_DESKTOP_BINARY_DIR}/man
                     DEPENDS ${MELTRIX_DESKTOP_BINARY_DIR}/man/${page} VERBATIM)
  list(APPEND MELTRIX_MAN_PAGES ${MELTRIX_DESKTOP_BINARY_DIR}/man/${page}.gz)
endforeach()
add_custom_target(meltrix_man_pages ALL DEPENDS ${MELTRIX_MAN_PAGES})
install(FILES ${MELTRIX_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

execute_process(COMMAND date -u -R -d "${MELTRIX_RELEASE_DATE} 12:00"
                OUTPUT_VARIABLE MELTRIX_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE)
configure_file(${MELTRIX_DESKTOP_DIR}/copyright.in ${MELTRIX_DESKTOP_BINARY_DIR}/copyright @ONLY)
configure_file(${MELTRIX_DESKTOP_DIR}/changelog.in ${MELTRIX_DESKTOP_BINARY_DIR}/changelog @ONLY)
add_custom_command(OUTPUT ${MELTRIX_DESKTOP_BINARY_DIR}/changelog.gz
                   COMMAND ${GZIP_PROGRAM} -9nkf changelog
                   WORKING_DIRECTORY ${MELTRIX_DESKTOP_BINARY_DIR}
                   DEPENDS ${MELTRIX_DESKTOP_BINARY_DIR}/changelog VERBATIM)
add_custom_target(meltrix_changelog ALL DEPENDS ${MELTRIX_DESKTOP_BINARY_DIR}/changelog.gz)
install(FILES ${MELTRIX_DESKTOP_BINARY_DIR}/copyright ${MELTRIX_DESKTOP_BINARY_DIR}/changelog.gz
        ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/meltrix)

if(MELTRIX_TESTS)
  find_program(APPSTREAMCLI_PROGRAM appstreamcli)
  if(APPSTREAMCLI_PROGRAM)
    add_test(NAME metainfo_valid COMMAND ${APPSTREAMCLI_PROGRAM} validate --no-net ${MELTRIX_METAINFO})
  endif()
  find_program(BASH_PROGRAM bash)
  if(BASH_PROGRAM)
    add_test(NAME bash_completion COMMAND ${BASH_PROGRAM} ${CMAKE_SOURCE_DIR}/tests/desktop/completion.sh
             ${MELTRIX_DESKTOP_DIR}/meltrix-cli.bash)
  endif()
  find_program(DESKTOP_FILE_VALIDATE_PROGRAM desktop-file-validate)
  if(DESKTOP_FILE_VALIDATE_PROGRAM)
    add_test(NAME desktop_entry_valid
             COMMAND ${DESKTOP_FILE_VALIDATE_PROGRAM} ${CMAKE_SOURCE_DIR}/lang/meltrix.desktop)
  endif()
endif()

# Run once every target exists: the command-line tool joins the installation (and so the package)
# once it is built here, and the desktop tests run the built program.
function(meltrix_desktop_late_targets)
  if(TARGET meltrix-cli)
    install(TARGETS meltrix-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
  if(TARGET test_desktop)
    add_dependencies(test_desktop meltrix meltrix_man_pages)
    target_compile_definitions(test_desktop PRIVATE MELTRIX_VERSION="${PROJECT_VERSION}"
                               MELTRIX_APPSTREAM_ID="${MELTRIX_APPSTREAM_ID}")
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL meltrix_desktop_late_targets)
