# What the release holds, as install rules; scripts/make-dist.sh packs them.
#
# Windows: the programs and the two texts, at the top of the install tree, which
# becomes the zip and the installer's payload. Elsewhere: the console program,
# its man page and the documentation files of a Debian package, which CPack's
# DEB generator packs (its name, version and dependencies are set here).
# The console program and its man page are packed wherever they exist.
set(QUORVEL_CLI_MANPAGE ${CMAKE_SOURCE_DIR}/docs/quorvel-cli.1)
set(package_dir ${CMAKE_BINARY_DIR}/package)
# Debian wants 0755 directories whatever the umask of the build.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

if(WIN32)
  add_custom_command(OUTPUT ${package_dir}/README.txt ${package_dir}/LICENSE.txt
    COMMAND ${CMAKE_COMMAND} -DREADME=${CMAKE_SOURCE_DIR}/README.md
            -DLICENSE=${CMAKE_SOURCE_DIR}/LICENSE -DVERSION=${PROJECT_VERSION} -DOUT=${package_dir}
            -P ${CMAKE_SOURCE_DIR}/cmake/WindowsTexts.cmake
    DEPENDS ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/LICENSE
            ${CMAKE_SOURCE_DIR}/cmake/WindowsTexts.cmake
    COMMENT "README.txt and LICENSE.txt for the Windows packages")
  add_custom_target(windows_texts ALL DEPENDS ${package_dir}/README.txt ${package_dir}/LICENSE.txt)

  install(TARGETS quorvel RUNTIME DESTINATION .)
  if(TARGET quorvel-cli)
    install(TARGETS quorvel-cli RUNTIME DESTINATION .)
  endif()
  install(FILES ${package_dir}/README.txt ${package_dir}/LICENSE.txt DESTINATION .)
  return()
endif()

if(NOT TARGET quorvel-cli)
  return()
endif()

include(GNUInstallDirs)
set(QUORVEL_DEB_RELEASE 1 CACHE STRING "Debian revision of the console program's package")
set(QUORVEL_DEB_MAINTAINER "Veskaran <quorvel@veskaran.example>" CACHE STRING
  "Maintainer of the console program's Debian package (name <address>)")
set(doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/quorvel-cli)

install(TARGETS quorvel-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Stripped as Debian strips programs: the compiler's notes go as well.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/quorvel-cli\" COMMAND_ERROR_IS_FATAL ANY)
  endif()")

# Debian's documentation files: the copyright file as it is, the changelog and
# the man page compressed with gzip -9n (no name, no time stamp).
configure_file(${CMAKE_SOURCE_DIR}/packaging/debian/changelog.in ${package_dir}/changelog.Debian @ONLY)
set(gzipped ${package_dir}/changelog.Debian.gz)
add_custom_command(OUTPUT ${package_dir}/changelog.Debian.gz
  COMMAND gzip -9n -c ${package_dir}/changelog.Debian > ${package_dir}/changelog.Debian.gz
  DEPENDS ${package_dir}/changelog.Debian)
if(EXISTS ${QUORVEL_CLI_MANPAGE})
  list(APPEND gzipped ${package_dir}/quorvel-cli.1.gz)
  # The page's header names the project's version, whatever docs/ says.
  add_custom_command(OUTPUT ${package_dir}/quorvel-cli.1.gz
    COMMAND ${CMAKE_COMMAND} -DIN=${QUORVEL_CLI_MANPAGE} -DOUT=${package_dir}/quorvel-cli.1
            -DVERSION=${PROJECT_VERSION} -P ${CMAKE_SOURCE_DIR}/cmake/ManPage.cmake
    COMMAND gzip -9n -f ${package_dir}/quorvel-cli.1
    DEPENDS ${QUORVEL_CLI_MANPAGE} ${CMAKE_SOURCE_DIR}/cmake/ManPage.cmake)
  install(FILES ${package_dir}/quorvel-cli.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
add_custom_target(debian_docs ALL DEPENDS ${gzipped})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/debian/copyright ${package_dir}/changelog.Debian.gz
  DESTINATION ${doc_dir})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/debian/lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME quorvel-cli)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvel-cli)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Veskaran Freeware")
set(CPACK_PACKAGE_CONTACT "${QUORVEL_DEB_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "download lists for aria2, curl, wget and GetRight from URL templates")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "quorvel-cli expands a URL template and a destination template for every
combination of up to three range variables (&A, &B, &C: zero-padded or plain
numbers or letters, with an optional step) and writes one entry per
combination: an input file for aria2, a config for curl, a URL list for wget
or a GRX list for GetRight. It counts and previews a list at once, however
long, and replaces the output file only when the list is complete.

It is the console counterpart of Quorvel, a dialog program for Windows.")
set(CPACK_DEBIAN_PACKAGE_RELEASE ${QUORVEL_DEB_RELEASE})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends is what dpkg-shlibdeps finds the program linked against.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The clients its lists are written for.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "aria2 | curl | wget")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
set(CPACK_OUTPUT_FILE_PREFIX ${package_dir})
include(CPack)
