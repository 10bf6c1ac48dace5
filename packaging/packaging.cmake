# Installing and packaging. The native build installs the program, its
# manual page basconst(1), its bash completion and the documents, and packs
# them into a Debian package (`make package`, or cpack in the build folder);
# the Windows build packs the program and the documents into a ZIP. Both
# take their version from project(), as --version does.
include(GNUInstallDirs)
if(WIN32)
  set(BASCONST_INSTALL_BINDIR .)
  set(BASCONST_INSTALL_DOCDIR .)
else()
  set(BASCONST_INSTALL_BINDIR ${CMAKE_INSTALL_BINDIR})
  set(BASCONST_INSTALL_DOCDIR ${CMAKE_INSTALL_DOCDIR})
endif()
install(TARGETS basconst RUNTIME DESTINATION ${BASCONST_INSTALL_BINDIR})
install(FILES README.md LICENSE CHANGELOG.md DESTINATION ${BASCONST_INSTALL_DOCDIR})
# The byte-level formats, for users of the device's formats; where the README
# links to them.
install(FILES docs/formats.md DESTINATION ${BASCONST_INSTALL_DOCDIR}/docs)
install(FILES docs/images/sample_font.png docs/images/sample_image.png docs/images/dejavu_sans_mono_12.png
  docs/images/logo_plain.png docs/images/logo_dithered.png docs/images/web_page.png
  DESTINATION ${BASCONST_INSTALL_DOCDIR}/docs/images)

# The manual page, made from the program's own --help by help2man
# (packaging/make-manual-page), so that it cannot drift from it. The program
# has to run where it is built: not for a cross build.
if(WIN32 OR CMAKE_CROSSCOMPILING)
  set(manual_default OFF)
else()
  set(manual_default ON)
endif()
option(BASCONST_MANUAL "Make and install the manual page basconst(1) (needs help2man)" ${manual_default})
if(BASCONST_MANUAL)
  find_program(BASCONST_HELP2MAN help2man)
  if(NOT BASCONST_HELP2MAN)
    message(FATAL_ERROR "The manual page is made with help2man: install it (Debian: apt-get install help2man, "
                        "or tools/setup-debian build), or configure with -DBASCONST_MANUAL=OFF")
  endif()
  set(manual_page ${PROJECT_BINARY_DIR}/basconst.1)
  add_custom_command(OUTPUT ${manual_page} ${manual_page}.gz
    COMMAND ${CMAKE_COMMAND} -E env HELP2MAN=${BASCONST_HELP2MAN}
            ${PROJECT_SOURCE_DIR}/packaging/make-manual-page $<TARGET_FILE:basconst> ${manual_page}
    DEPENDS basconst packaging/make-manual-page packaging/help2man-view packaging/basconst.h2m README.md
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    COMMENT "Making the manual page basconst(1)"
    VERBATIM)
  add_custom_target(manual_page ALL DEPENDS ${manual_page} ${manual_page}.gz)
  install(FILES ${manual_page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# The bash completion, where bash-completion looks for it (its pkg-config
# completionsdir, under the installation prefix), named after the command.
if(NOT WIN32)
  set(completions_dir ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
  find_package(PkgConfig QUIET)
  if(PKG_CONFIG_FOUND)
    pkg_get_variable(pc_completions bash-completion completionsdir)
    pkg_get_variable(pc_prefix bash-completion prefix)
    if(pc_prefix AND pc_completions MATCHES "^${pc_prefix}/(.+)$")
      set(completions_dir ${CMAKE_MATCH_1})
    endif()
  endif()
  set(BASCONST_COMPLETIONS_DIR ${completions_dir} CACHE STRING
    "Where the bash completion is installed, under the installation prefix unless absolute")
  install(FILES packaging/completion.bash DESTINATION ${BASCONST_COMPLETIONS_DIR} RENAME basconst)
endif()

if(BASCONST_TESTS AND NOT WIN32)
  if(BASCONST_MANUAL)
    add_test(NAME manual_page_names_the_options_of_help
      COMMAND bash ${PROJECT_SOURCE_DIR}/tests/packaging/manual_page_test.sh $<TARGET_FILE:basconst> ${manual_page})
  endif()
  add_test(NAME bash_completion
    COMMAND bash ${PROJECT_SOURCE_DIR}/tests/packaging/completion_test.sh $<TARGET_FILE:basconst>
            ${PROJECT_SOURCE_DIR}/packaging/completion.bash)
  add_test(NAME changelog_names_the_version
    COMMAND bash ${PROJECT_SOURCE_DIR}/tests/packaging/changelog_test.sh ${PROJECT_VERSION}
            ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
endif()

set(CPACK_PACKAGE_VENDOR "basconst")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Converts fonts and pictures into constant tables for the device's BASIC")
# The package's long description, as Debian shows it: lines under 80 columns.
set(CPACK_PACKAGE_DESCRIPTION [[basconst writes the constant tables that programs in the BASIC dialect of a
small device include: a font table from a TrueType, OpenType or bitmap font
(drawn with FreeType) or a BFF font, an image table from a picture. It also
draws what the device will show from such a table, as a PNG picture or on the
terminal.]])
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
if(WIN32)
  # basconst-VERSION-win64.zip.
  set(CPACK_GENERATOR ZIP)
else()
  # basconst_VERSION_ARCH.deb, installed under /usr. Its dependencies are the
  # packages of the shared libraries the program links, as dpkg-shlibdeps
  # (dpkg-dev) finds them.
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_SECTION devel)
  set(BASCONST_PACKAGE_CONTACT "basconst maintainers" CACHE STRING
    "The Debian package's Maintainer field: a name and <address>")
  set(CPACK_PACKAGE_CONTACT ${BASCONST_PACKAGE_CONTACT})
endif()
include(CPack)
