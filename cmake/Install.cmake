# Install rules and the Debian package.
#
#   cmake --install build [--prefix /usr/local]     installs into a prefix
#   cmake --build build --target package            builds fretlane_<version>_<arch>.deb
#
# The desktop entry, the metainfo and the icons go where freedesktop
# desktops look for them: share/applications, share/metainfo and the hicolor
# icon theme.

include(GNUInstallDirs)

set(FRETLANE_APP_ID "io.github.fretlane.Fretlane" CACHE INTERNAL "Reverse-DNS id of the desktop application")
set(FRETLANE_MAINTAINER "The Fretlane developers <fretlane@users.noreply.github.com>"
    CACHE STRING "Maintainer field of the Debian package")

set(_fretlane_packaging ${CMAKE_CURRENT_LIST_DIR}/../packaging)
get_filename_component(_fretlane_packaging "${_fretlane_packaging}" ABSOLUTE)
set(_fretlane_resources ${PROJECT_SOURCE_DIR}/resources)

install(TARGETS fretlane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES ${_fretlane_packaging}/${FRETLANE_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_fretlane_packaging}/${FRETLANE_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Every rendered size in resources/ (fretlane-N.png, N x N pixels), plus the
# scalable source.
file(GLOB _fretlane_icons RELATIVE ${_fretlane_resources} ${_fretlane_resources}/fretlane-*.png)
foreach(_icon IN LISTS _fretlane_icons)
  if(_icon MATCHES "^fretlane-([0-9]+)\\.png$")
    set(_size ${CMAKE_MATCH_1})
    install(FILES ${_fretlane_resources}/${_icon}
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps
            RENAME fretlane.png)
  endif()
endforeach()
install(FILES ${_fretlane_resources}/fretlane.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# The manual page and the Debian changelog, compressed as Debian keeps them
# (gzip -n: no name or time stamp, so the package is reproducible).
set(_fretlane_gz)
foreach(_doc fretlane.1 changelog)
  add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${_doc}.gz
                     COMMAND gzip -9nc ${_fretlane_packaging}/${_doc} > ${CMAKE_CURRENT_BINARY_DIR}/${_doc}.gz
                     DEPENDS ${_fretlane_packaging}/${_doc} VERBATIM)
  list(APPEND _fretlane_gz ${CMAKE_CURRENT_BINARY_DIR}/${_doc}.gz)
endforeach()
add_custom_target(fretlane_docs ALL DEPENDS ${_fretlane_gz})
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/fretlane.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/fretlane)

install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/fretlane)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/fretlane
        RENAME copyright)

# ---- CPack: the Debian package -------------------------------------------

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "fretlane")
set(CPACK_PACKAGE_VENDOR "The Fretlane developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${FRETLANE_MAINTAINER}")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://github.com/fretlane/fretlane")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "play a MIDI guitar into a SysEx guitar receiver")
set(CPACK_PACKAGE_DESCRIPTION
    "Fretlane sits between a MIDI guitar and a receiver that takes a guitar
performance as System Exclusive messages, such as a game's MIDI guitar
input. It reads each string's notes from its own MIDI channel, works out
the fret from the tuning you type in, drops ghost notes and soft notes,
and sends fret and strike messages in standard tuning. It works with
ALSA, JACK and PipeWire MIDI ports.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${FRETLANE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION "sound")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
# The run-time libraries come from the binary itself, through dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Without an ALSA sequencer the ports live on a JACK server.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "jackd2 | pipewire-jack")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "qjackctl | qpwgraph, alsa-utils")

set(CPACK_SOURCE_GENERATOR "TGZ")
set(CPACK_SOURCE_PACKAGE_FILE_NAME "fretlane-${PROJECT_VERSION}")
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/" "/\\\\.cache/" "~$")

include(CPack)
