# Install rules and the Debian packages, one per component:
#
#   window  the window, fretlane: fretlane_<version>_<arch>.deb
#   box     the headless program, fretlaned, as a system service:
#           fretlane-box_<version>_<arch>.deb
#
#   cmake --install build [--prefix /usr/local]     installs into a prefix
#   cmake --install build --component box           the box's files only
#   cmake --build build --target package            builds the .debs
#
# The toolkit-free build (the arm64 one) has no window: it installs and
# packages the box alone.
#
# The desktop entry, the metainfo and the icons go where freedesktop
# desktops look for them: share/applications, share/metainfo and the hicolor
# icon theme. The box's unit, its user and its folder go below the prefix's
# lib/ (lib/systemd/system, lib/sysusers.d, lib/tmpfiles.d), where systemd
# looks for them under /usr and /usr/local alike.

include(GNUInstallDirs)

set(FRETLANE_APP_ID "io.github.fretlane.Fretlane" CACHE INTERNAL "Reverse-DNS id of the desktop application")
set(FRETLANE_MAINTAINER "The Fretlane developers <fretlane@users.noreply.github.com>"
    CACHE STRING "Maintainer field of the Debian package")

set(_fretlane_packaging ${CMAKE_CURRENT_LIST_DIR}/../packaging)
get_filename_component(_fretlane_packaging "${_fretlane_packaging}" ABSOLUTE)
set(_fretlane_resources ${PROJECT_SOURCE_DIR}/resources)

# The manual pages and the Debian changelog, compressed as Debian keeps them
# (gzip -n: no name or time stamp, so the package is reproducible).
function(fretlane_gzip out source)
  add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${out}
                     COMMAND gzip -9nc ${source} > ${CMAKE_CURRENT_BINARY_DIR}/${out}
                     DEPENDS ${source} VERBATIM)
  set(_fretlane_gz ${_fretlane_gz} ${CMAKE_CURRENT_BINARY_DIR}/${out} PARENT_SCOPE)
endfunction()
set(_fretlane_gz)
fretlane_gzip(changelog.gz ${_fretlane_packaging}/changelog)

# ---- The window -----------------------------------------------------------

if(TARGET fretlane)
  install(TARGETS fretlane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT window)

  install(FILES ${_fretlane_packaging}/${FRETLANE_APP_ID}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT window)
  install(FILES ${_fretlane_packaging}/${FRETLANE_APP_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT window)

  # Every rendered size in resources/ (fretlane-N.png, N x N pixels), plus the
  # scalable source.
  file(GLOB _fretlane_icons RELATIVE ${_fretlane_resources} ${_fretlane_resources}/fretlane-*.png)
  foreach(_icon IN LISTS _fretlane_icons)
    if(_icon MATCHES "^fretlane-([0-9]+)\\.png$")
      set(_size ${CMAKE_MATCH_1})
      install(FILES ${_fretlane_resources}/${_icon}
              DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps
              RENAME fretlane.png COMPONENT window)
    endif()
  endforeach()
  install(FILES ${_fretlane_resources}/fretlane.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT window)

  fretlane_gzip(fretlane.1.gz ${_fretlane_packaging}/fretlane.1)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/fretlane.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT window)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/fretlane COMPONENT window)

  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/fretlane COMPONENT window)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/fretlane
          RENAME copyright COMPONENT window)
endif()

# ---- The box ----------------------------------------------------------------

if(TARGET fretlaned)
  set(_fretlane_box ${_fretlane_packaging}/box)
  install(TARGETS fretlaned RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT box)
  install(FILES ${_fretlane_box}/fretlane-box.service DESTINATION lib/systemd/system COMPONENT box)
  install(FILES ${_fretlane_box}/fretlane-box.sysusers DESTINATION lib/sysusers.d
          RENAME fretlane-box.conf COMPONENT box)
  install(FILES ${_fretlane_box}/fretlane-box.tmpfiles DESTINATION lib/tmpfiles.d
          RENAME fretlane-box.conf COMPONENT box)
  fretlane_gzip(fretlaned.1.gz ${_fretlane_box}/fretlaned.1)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/fretlaned.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
          COMPONENT box)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz ${PROJECT_SOURCE_DIR}/README.md
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/fretlane-box COMPONENT box)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/fretlane-box
          RENAME copyright COMPONENT box)
endif()

add_custom_target(fretlane_docs ALL DEPENDS ${_fretlane_gz})

# ---- CPack: the Debian packages ------------------------------------------

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "fretlane")
set(CPACK_PACKAGE_VENDOR "The Fretlane developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${FRETLANE_MAINTAINER}")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://github.com/fretlane/fretlane")
# Each package's Description is its own, summary line first. (CPack puts
# CPACK_PACKAGE_DESCRIPTION_SUMMARY, when set, ahead of every component's,
# so it is left to its default, which CPack does not add.)
set(_fretlane_summary "play a MIDI guitar into a SysEx guitar receiver")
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

# One package per component. The window's is the one it always was; the
# box's holds no toolkit, and the toolkit-free build makes it alone.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL)
if(TARGET fretlane)
  list(APPEND CPACK_COMPONENTS_ALL window)
endif()
if(TARGET fretlaned)
  list(APPEND CPACK_COMPONENTS_ALL box)
endif()
set(CPACK_DEBIAN_WINDOW_PACKAGE_NAME "fretlane")
set(CPACK_DEBIAN_WINDOW_DESCRIPTION "${_fretlane_summary}\n${CPACK_PACKAGE_DESCRIPTION}")

set(CPACK_DEBIAN_BOX_PACKAGE_NAME "fretlane-box")
set(CPACK_DEBIAN_BOX_DESCRIPTION
    "play a MIDI guitar into a SysEx guitar receiver, as a service
fretlaned is Fretlane with no window, for a small computer with no screen
between a MIDI guitar and a receiver that takes a guitar performance as
System Exclusive messages, such as a console game's MIDI adapter. It runs
the same engine and reads the same settings as the window, and is set up
from a terminal: fretlaned --list, --input and --output, --learn.
.
This package runs it as the service fretlane-box, from boot on, as the
system user fretlane-box in the audio group, with realtime priority
allowed, restarted when it fails; its settings are
/var/lib/fretlane-box/Fretlane.conf and its log goes to the journal.")
# The user comes from systemd-sysusers, as debhelper's dh_installsysusers
# asks for it.
set(CPACK_DEBIAN_BOX_PACKAGE_DEPENDS "systemd | systemd-standalone-sysusers | systemd-sysusers")
set(CPACK_DEBIAN_BOX_PACKAGE_RECOMMENDS "")
set(CPACK_DEBIAN_BOX_PACKAGE_SUGGESTS "alsa-utils, jackd2")
set(CPACK_DEBIAN_BOX_PACKAGE_CONTROL_EXTRA
    ${_fretlane_packaging}/box/postinst ${_fretlane_packaging}/box/prerm
    ${_fretlane_packaging}/box/postrm)
set(CPACK_DEBIAN_BOX_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# A cross build packages for the architecture it builds for (arm64 from
# aarch64-linux-gnu), not for this machine's.
if(CMAKE_CROSSCOMPILING AND CMAKE_LIBRARY_ARCHITECTURE)
  execute_process(COMMAND dpkg-architecture -f -t ${CMAKE_LIBRARY_ARCHITECTURE} -qDEB_HOST_ARCH
                  OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE
                  ERROR_QUIET)
endif()

set(CPACK_SOURCE_GENERATOR "TGZ")
set(CPACK_SOURCE_PACKAGE_FILE_NAME "fretlane-${PROJECT_VERSION}")
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/" "/\\\\.cache/" "~$")

include(CPack)
