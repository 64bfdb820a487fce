# What `cmake --install` puts in place and the Debian package is made of (cpack -G DEB in
# the build directory): the programs where Debian places games, the manual pages and the
# changelog compressed as Debian policy asks, the licence as a machine-readable copyright
# file, the desktop entry, the software-centre metadata and the icon.
include(GNUInstallDirs)

set(FRANT_INSTALL_BINDIR games
    CACHE STRING "Where the programs go under the prefix (games: as Debian places games and demos)")
set(FRANT_MAINTAINER "The frant developers <maintainers@users.noreply.c-seed-61c4c78a.example>"
    CACHE STRING "The Debian package's Maintainer: NAME <ADDRESS>")
set(FRANT_URL ""
    CACHE STRING "The project's https home, whose docs/ serves the pictures: the package's homepage and the software centre's screenshots (none when empty)")
# The software centre's id; the desktop entry is named after it, so that the two meet.
set(FRANT_ID org.frant.frant)

# The version stands in four files: they must agree, or a package would say two things.
function(frant_check_version file pattern)
  file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/${file} found REGEX "${pattern}" LIMIT_COUNT 1)
  string(REGEX MATCH "${pattern}" found "${found}")
  if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "${file} names version '${CMAKE_MATCH_1}', the project ${PROJECT_VERSION}")
  endif()
endfunction()
frant_check_version(packaging/changelog "^frant \\(([^)]*)\\)")
frant_check_version(docs/frant.6 "^\\.TH FRANT 6 [^ ]+ \"frant ([^\"]*)\"")
frant_check_version(docs/${FRANT_ID}.metainfo.xml.in "<release version=\"([^\"]*)\"")

install(TARGETS frant frant87 RUNTIME DESTINATION ${FRANT_INSTALL_BINDIR})
# Stripped as Debian strips (cpack strips, as does cmake --install --strip): the
# compiler's notes in .comment and .note go too, which a plain strip keeps.
if(IS_ABSOLUTE ${FRANT_INSTALL_BINDIR})
  set(installed "\$ENV{DESTDIR}${FRANT_INSTALL_BINDIR}")
else()
  set(installed "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${FRANT_INSTALL_BINDIR}")
endif()
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(program frant frant87)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                              \"${installed}/\${program}\" COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
  endif()")

# Compressed with gzip -9n: no name and no time in the header, so that two builds of one
# source give the same bytes.
find_program(FRANT_GZIP gzip REQUIRED)
set(FRANT_PACKAGING_DIR ${CMAKE_CURRENT_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${FRANT_PACKAGING_DIR})
set(FRANT_GZIPPED)
function(frant_gzip source name)
  set(out ${FRANT_PACKAGING_DIR}/${name})
  add_custom_command(OUTPUT ${out}.gz
                     COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/${source} ${out}
                     COMMAND ${FRANT_GZIP} -9nf ${out}
                     DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${source}
                     COMMENT "Compressing ${source}")
  set(FRANT_GZIPPED ${FRANT_GZIPPED} ${out}.gz PARENT_SCOPE)
endfunction()
frant_gzip(docs/frant.6 frant.6)
frant_gzip(packaging/changelog changelog)
# frant87 shares the page, through a link as Debian's own packages do.
file(CREATE_LINK frant.6.gz ${FRANT_PACKAGING_DIR}/frant87.6.gz SYMBOLIC)

# The screenshots are the README's pictures, at an https address only the project knows.
set(FRANT_METAINFO_LINKS "")
if(FRANT_URL)
  if(NOT FRANT_URL MATCHES "^https://[^ \"<>&]+$")
    message(FATAL_ERROR "FRANT_URL '${FRANT_URL}' is no https address")
  endif()
  string(REGEX REPLACE "/+$" "" url "${FRANT_URL}")
  string(CONCAT FRANT_METAINFO_LINKS
         "  <url type=\"homepage\">${url}/</url>\n"
         "  <screenshots>\n"
         "    <screenshot type=\"default\">\n"
         "      <caption>The rotozoom of a wave picture</caption>\n"
         "      <image>${url}/docs/rotozoom.png</image>\n"
         "    </screenshot>\n"
         "    <screenshot>\n"
         "      <caption>Three colour ribbons</caption>\n"
         "      <image>${url}/docs/ribbons.png</image>\n"
         "    </screenshot>\n"
         "    <screenshot>\n"
         "      <caption>A cloud of points morphing in front of the stars</caption>\n"
         "      <image>${url}/docs/morph.png</image>\n"
         "    </screenshot>\n"
         "  </screenshots>\n")
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${url}/)
endif()
configure_file(docs/${FRANT_ID}.metainfo.xml.in ${FRANT_PACKAGING_DIR}/${FRANT_ID}.metainfo.xml
               @ONLY)

add_custom_target(frant_packaging ALL DEPENDS ${FRANT_GZIPPED})
install(FILES ${FRANT_PACKAGING_DIR}/frant.6.gz ${FRANT_PACKAGING_DIR}/frant87.6.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES packaging/copyright ${FRANT_PACKAGING_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES docs/${FRANT_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${FRANT_PACKAGING_DIR}/${FRANT_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size IN LISTS FRANT_ICON_SIZES)
  install(FILES ${FRANT_ICON_DIR}/frant-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME frant.png)
endforeach()

# The package: the libraries it needs are found by dpkg-shlibdeps; ffmpeg, for
# recordings only, is recommended.
set(CPACK_PACKAGE_NAME frant)
set(CPACK_PACKAGE_VENDOR "The frant developers")
set(CPACK_PACKAGE_CONTACT "${FRANT_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "1990s VGA demo, 320x200 in 256 colours at 70 Hz")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "A faithful port of a 1990s PC graphics demo, exact to the pixel: a title, a\n"
       "seven-segment announcement, a rotozoom, a text between two curves, colour\n"
       "ribbons, a spiral, a sphere, falling tubes, a morphing cloud of points and the\n"
       "credits, in 320x200 pixels of 256 palette colours paced at 70 Hz.\n"
       "\n"
       "It plays in a window or full screen, or headless on a virtual clock, where it\n"
       "records every refresh as PNG frames, a video (through ffmpeg) or a frame log\n"
       "that tells whether another build or machine shows the same pictures. It is\n"
       "slow and silent, as its title says.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS ffmpeg)
include(CPack)

if(FRANT_BUILD_TESTS)
  target_compile_definitions(frant_tests PRIVATE FRANT_INSTALL_BINDIR="${FRANT_INSTALL_BINDIR}")
  add_test(NAME Docs COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/scripts/check-docs.sh
                             ${FRANT_PACKAGING_DIR}/${FRANT_ID}.metainfo.xml)
  set_tests_properties(Docs PROPERTIES SKIP_RETURN_CODE 77)
endif()
