# Installed use on Linux: the programs in bin, the desktop entry and the icons in share, the
# README and docs/ in share/doc/tarvik, the manual page of tarvik-cli; and the Debian package
# (cpack -G DEB) with its dependencies worked out by dpkg-shlibdeps.
if(WIN32)
  return()
endif()
include(GNUInstallDirs)

if(TARGET tarvik-cli)
  install(TARGETS tarvik-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # Manual pages are installed compressed, as Debian keeps them.
  find_program(TARVIK_GZIP gzip)
  if(TARVIK_GZIP)
    set(manPage ${PROJECT_BINARY_DIR}/tarvik-cli.1.gz)
    add_custom_command(OUTPUT ${manPage}
                       COMMAND ${TARVIK_GZIP} -9n -c ${PROJECT_SOURCE_DIR}/docs/tarvik-cli.1 > ${manPage}
                       DEPENDS ${PROJECT_SOURCE_DIR}/docs/tarvik-cli.1 VERBATIM)
    add_custom_target(tarvik_man ALL DEPENDS ${manPage})
  else()
    set(manPage ${PROJECT_SOURCE_DIR}/docs/tarvik-cli.1)
  endif()
  install(FILES ${manPage} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
if(TARGET tarvik)
  install(TARGETS tarvik RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/src/gui/tarvik.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  foreach(size 32 64 256)
    install(FILES ${PROJECT_SOURCE_DIR}/src/gui/icons/tarvik-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME tarvik.png)
  endforeach()
  install(FILES ${PROJECT_SOURCE_DIR}/src/gui/icons/tarvik.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs
        PATTERN "*.1" EXCLUDE)

set(CPACK_PACKAGE_NAME tarvik)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "unpack SI-2000 AMA billing files into delimited text")
set(CPACK_PACKAGE_DESCRIPTION
    "Tarvik converts the AMA billing files of an SI-2000 v8.2 telephone exchange into\
 delimited text, one line of 51 fields per call record: from a desktop window (tarvik)\
 or unattended from a scheduler (tarvik-cli).")
set(CPACK_PACKAGE_CONTACT "Tarvik maintainers <maintainers@tarvik.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(TARGET tarvik)
  # Qt loads its platform plugins and its Russian texts (qtbase_ru.qm) at run time, out of
  # dpkg-shlibdeps' sight.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n")
endif()
include(CPack)

# The package test: installs into a temporary prefix, runs the installed tarvik-cli there,
# builds the .deb and lists it. Not for sanitized builds (their programs need the sanitizer
# libraries) nor cross builds.
if(TARVIK_BUILD_TESTS AND NOT TARVIK_SANITIZE AND NOT TARVIK_FUZZ AND NOT CMAKE_CROSSCOMPILING
   AND TARGET tarvik-cli)
  add_test(NAME package.install_and_deb
           COMMAND ${PROJECT_SOURCE_DIR}/tests/package/install_and_deb.sh ${PROJECT_BINARY_DIR}
                   $<IF:$<TARGET_EXISTS:tarvik>,gui,nogui>)
  set_tests_properties(package.install_and_deb PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77)
endif()
