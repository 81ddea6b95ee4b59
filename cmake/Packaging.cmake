# The Debian package: `cpack -G DEB` in a build folder makes
# zorn-depth_<version>_<arch>.deb from the install rules (tools/package does
# it all).  Uses the GNUInstallDirs paths of the top CMakeLists.txt.

# Manual pages from each program's own --help and a few added sections, in
# Russian like the programs, so that they cannot fall behind the options.
find_program(HELP2MAN help2man)
find_program(GZIP gzip)
if(HELP2MAN AND GZIP)
  set(ZORN_MANUAL_PAGES)
  foreach(added_sections IN ITEMS cli/zorn-cli.h2m app/zorn-depth.h2m)
    get_filename_component(program ${added_sections} NAME_WE)
    set(added_sections ${PROJECT_SOURCE_DIR}/${added_sections})
    set(page ${CMAKE_BINARY_DIR}/man/${program}.1)
    add_custom_command(
      OUTPUT ${page}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
      # ru_RU.UTF-8 gives the Russian section headings and reads "Использование:".
      COMMAND ${HELP2MAN} --locale=ru_RU.UTF-8 --no-info --no-discard-stderr
              --include=${added_sections} --output=${page} $<TARGET_FILE:${program}>
      COMMAND ${GZIP} -9nf ${page}
      DEPENDS ${program} ${added_sections}
      COMMENT "Manual page ${program}.1"
      VERBATIM)
    list(APPEND ZORN_MANUAL_PAGES ${page}.gz)
  endforeach()
  add_custom_target(manual_pages ALL DEPENDS ${ZORN_MANUAL_PAGES})
  install(FILES ${ZORN_MANUAL_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(STATUS "help2man or gzip not found: no manual pages")
endif()

set(ZORN_PACKAGE_DOC_DIR ${CMAKE_BINARY_DIR}/package-doc)
add_custom_command(
  OUTPUT ${ZORN_PACKAGE_DOC_DIR}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/packaging/changelog ${ZORN_PACKAGE_DOC_DIR}/changelog
  COMMAND ${GZIP} -9nf ${ZORN_PACKAGE_DOC_DIR}/changelog
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
  VERBATIM)
add_custom_target(package_changelog ALL DEPENDS ${ZORN_PACKAGE_DOC_DIR}/changelog.gz)
install(FILES ${ZORN_PACKAGE_DOC_DIR}/changelog.gz packaging/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
if(ZORN_PYTHON)
  install(FILES ${ZORN_PACKAGE_DOC_DIR}/changelog.gz packaging/copyright
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/python3-zorn-depth COMPONENT python)
endif()
install(FILES app/org.example.zorn_depth.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

set(CPACK_GENERATOR DEB)
# One package per component: zorn-depth with the programs, and
# python3-zorn-depth with the module for Debian's Python.
set(CPACK_DEB_COMPONENT_INSTALL ON)
if(ZORN_PYTHON)
  set(CPACK_COMPONENTS_ALL main python)
else()
  set(CPACK_COMPONENTS_ALL main)
endif()
set(CPACK_DEBIAN_MAIN_PACKAGE_NAME zorn-depth)
set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-zorn-depth)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
set(CPACK_PACKAGE_NAME zorn-depth)
set(CPACK_PACKAGE_VENDOR "zorn-depth developers")
set(ZORN_PACKAGE_CONTACT "zorn-depth developers <maintainers@zorn-depth.example.org>"
    CACHE STRING "The Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT ${ZORN_PACKAGE_CONTACT})
# The package preset configures with this prefix too, so that GNUInstallDirs
# gives Debian's multiarch library folder: zorn-cli's photograph module goes
# to a private folder under it, where no ldconfig call is wanted.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://zorn-depth.example.org)
# Depends: whatever the binaries link, as dpkg-shlibdeps finds it, and what
# Qt loads at run time out of its sight: the Russian texts of Qt's own
# dialogs and buttons, the SVG icon engine that draws the window's icon, and
# the TIFF and WebP readers (JPEG and PNG come with Qt GUI itself).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_MAIN_PACKAGE_DEPENDS "qt6-translations-l10n, libqt6svg6, qt6-image-formats-plugins")
# The module is built for Debian's Python 3.11 and its numpy; it reads TIFF
# and WebP photographs through the same Qt plugins.
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
    "python3 (>= 3.11), python3 (<< 3.12), python3-numpy, qt6-image-formats-plugins")
set(CPACK_DEBIAN_MAIN_DESCRIPTION "depth map from a stereo pair
zorn-depth turns a stereo pair of photographs (BMP, JPEG, PNG, TIFF, WebP,
or one MPO or JPS stereo file) into a depth map by a window matching search
between a far and a near offset, which it can find by itself, or by a
refined semi-global search over the same offsets. The depth map is shown in
grey with brightness and contrast and saved as a BMP, alone or behind the
right frame. The window is in Russian.
.
zorn-cli runs the same search from the command line, for single pairs and
for batches of many pairs, and writes 16-bit depth PNGs as well.")
set(CPACK_DEBIAN_PYTHON_DESCRIPTION "depth map from a stereo pair, from Python
The module zorn_depth runs the search of zorn-depth on numpy arrays: it
loads stereo pairs and photographs, estimates the far and the near offset,
searches the depth map (the defined search or the refined one) and writes
the same files as zorn-cli, byte for byte.")
include(CPack)
