# Installed use on Linux, and the two Debian packages that cpack -G DEB builds from it:
#   tarvik-cli  components cli and system: the console program and its manual page, the README
#               and docs/ (with the scheduling examples), the copyright and the changelog in
#               share/doc/tarvik-cli; and, in the package only, the systemd units of the nightly
#               conversion (shipped disabled) and the settings shared by every user,
#               /etc/tarvik/Sorvel.ini, a conffile with defaults for a server.
#   tarvik      component gui: the window, its desktop entry, icons and manual page. It
#               depends on tarvik-cli, whose documentation its about window opens.
# `cmake --install` (any --prefix) installs the components cli and gui; the system component
# names /etc and /usr/bin itself, so it goes only into the package.
if(WIN32)
  return()
endif()
include(GNUInstallDirs)

set(TARVIK_DEBIAN_DIR ${PROJECT_SOURCE_DIR}/packaging/debian)
set(TARVIK_CLI_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/tarvik-cli)
set(TARVIK_GUI_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/tarvik)

# Manual pages and changelogs are installed compressed, as Debian keeps them (gzip -9n: no
# name or time stamp inside, so the package is the same on every build).
find_program(TARVIK_GZIP gzip)
function(tarvik_gzipped source output)
  if(TARVIK_GZIP)
    add_custom_command(OUTPUT ${output}
                       COMMAND ${TARVIK_GZIP} -9n -c ${source} > ${output}
                       DEPENDS ${source} VERBATIM)
  else()
    configure_file(${source} ${output} COPYONLY)
  endif()
endfunction()

configure_file(${TARVIK_DEBIAN_DIR}/changelog.in ${PROJECT_BINARY_DIR}/debian/changelog @ONLY)
set(changelog ${PROJECT_BINARY_DIR}/debian/changelog.gz)
tarvik_gzipped(${PROJECT_BINARY_DIR}/debian/changelog ${changelog})
set(gzipped ${changelog})

if(TARGET tarvik-cli)
  install(TARGETS tarvik-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT cli)
  set(manPage ${PROJECT_BINARY_DIR}/tarvik-cli.1.gz)
  tarvik_gzipped(${PROJECT_SOURCE_DIR}/docs/tarvik-cli.1 ${manPage})
  list(APPEND gzipped ${manPage})
  install(FILES ${manPage} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT cli)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${TARVIK_DEBIAN_DIR}/copyright ${changelog}
          DESTINATION ${TARVIK_CLI_DOCDIR} COMPONENT cli)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${TARVIK_CLI_DOCDIR}/docs
          COMPONENT cli PATTERN "*.1" EXCLUDE)
  install(FILES ${PROJECT_SOURCE_DIR}/docs/tarvik-convert.service
                ${PROJECT_SOURCE_DIR}/docs/tarvik-convert.timer
          DESTINATION lib/systemd/system COMPONENT system EXCLUDE_FROM_ALL)
  install(FILES ${TARVIK_DEBIAN_DIR}/Sorvel.ini DESTINATION /etc/tarvik
          COMPONENT system EXCLUDE_FROM_ALL)
endif()
if(TARGET tarvik)
  install(TARGETS tarvik RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT gui)
  set(manPage ${PROJECT_BINARY_DIR}/tarvik.1.gz)
  tarvik_gzipped(${PROJECT_SOURCE_DIR}/docs/tarvik.1 ${manPage})
  list(APPEND gzipped ${manPage})
  install(FILES ${manPage} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT gui)
  install(FILES ${PROJECT_SOURCE_DIR}/src/gui/tarvik.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT gui)
  foreach(size 32 64 256)
    install(FILES ${PROJECT_SOURCE_DIR}/src/gui/icons/tarvik-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME tarvik.png COMPONENT gui)
  endforeach()
  install(FILES ${PROJECT_SOURCE_DIR}/src/gui/icons/tarvik.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT gui)
  install(FILES ${TARVIK_DEBIAN_DIR}/copyright ${changelog} DESTINATION ${TARVIK_GUI_DOCDIR}
          COMPONENT gui)
endif()
add_custom_target(tarvik_gzipped ALL DEPENDS ${gzipped})

# The packages. Debian's own rules (lintian) decide the fields: a version without a Debian
# revision makes them native packages, whose changelog is changelog.gz.
set(CPACK_PACKAGE_NAME tarvik)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Tarvik maintainers <maintainers@tarvik.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ONE_PER_GROUP)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE tarvik)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_COMPONENT_CLI_GROUP cli)
set(CPACK_COMPONENT_SYSTEM_GROUP cli)
set(CPACK_DEBIAN_CLI_PACKAGE_NAME tarvik-cli)
set(CPACK_DEBIAN_CLI_DESCRIPTION
    "convert SI-2000 AMA billing files into delimited text, unattended
tarvik-cli converts the AMA billing files of an SI-2000 v8.2 telephone
exchange into delimited text, one line of 51 fields per call record, with
the field delimiter and the text for absent values set in Sorvel.ini. It
converts the files of a range of days, found by the date in their names,
or one file, and can append a validation report.
.
The package holds the systemd units of a nightly conversion of the days
since the last one done (disabled until the timer is enabled) and the
settings shared by every user, /etc/tarvik/Sorvel.ini.")
set(CPACK_DEBIAN_CLI_PACKAGE_CONTROL_EXTRA
    "${TARVIK_DEBIAN_DIR}/conffiles;${TARVIK_DEBIAN_DIR}/postinst;${TARVIK_DEBIAN_DIR}/prerm;${TARVIK_DEBIAN_DIR}/postrm")

set(CPACK_COMPONENT_GUI_GROUP gui)
set(CPACK_DEBIAN_GUI_PACKAGE_NAME tarvik)
set(CPACK_DEBIAN_GUI_DESCRIPTION
    "convert SI-2000 AMA billing files into delimited text, in a window
Tarvik converts the AMA billing files of an SI-2000 v8.2 telephone exchange
into delimited text, one line of 51 fields per call record. Its window
converts the files of a range of days, or one file picked by hand, and
edits the four settings: the AMA folder, the destination folder, the field
delimiter and the text for absent values.")
# Qt loads its platform plugins and its Russian texts (qtbase_ru.qm) at run time, out of
# dpkg-shlibdeps' sight; the about window opens the documentation of tarvik-cli.
set(CPACK_DEBIAN_GUI_PACKAGE_DEPENDS
    "qt6-qpa-plugins, qt6-translations-l10n, tarvik-cli (= ${PROJECT_VERSION})")

set(CPACK_COMPONENTS_ALL)
if(TARGET tarvik-cli)
  list(APPEND CPACK_COMPONENTS_ALL cli system)
endif()
if(TARGET tarvik)
  list(APPEND CPACK_COMPONENTS_ALL gui)
endif()
include(CPack)

# The package test: builds both packages, checks them with lintian, unpacks them into a
# temporary root and runs the installed tarvik-cli there. Not for sanitized builds (their
# programs need the sanitizer libraries) nor cross builds.
if(TARVIK_BUILD_TESTS AND NOT TARVIK_SANITIZE AND NOT TARVIK_FUZZ AND NOT CMAKE_CROSSCOMPILING
   AND TARGET tarvik-cli)
  add_test(NAME package.install_and_deb
           COMMAND ${PROJECT_SOURCE_DIR}/tests/package/install_and_deb.sh ${PROJECT_BINARY_DIR}
                   $<IF:$<TARGET_EXISTS:tarvik>,gui,nogui>)
  set_tests_properties(package.install_and_deb PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77)
endif()
