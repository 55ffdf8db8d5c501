# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (see
# scripts/windows.sh, which passes this file and wxMSW's wx-config):
#
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
#         -DwxWidgets_CONFIG_EXECUTABLE=<wxMSW prefix>/bin/wx-config

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_fretlane_triple x86_64-w64-mingw32)
# The posix thread model's compilers, by their full names: the win32 model
# (which the plain names may point to) has no std::thread or std::mutex.
set(CMAKE_C_COMPILER ${_fretlane_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_fretlane_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${_fretlane_triple}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${_fretlane_triple})
# wxMSW's own prefix (wx-config is <prefix>/bin/wx-config), where
# FindwxWidgets looks for the libraries wx-config names.
if(wxWidgets_CONFIG_EXECUTABLE)
  get_filename_component(_fretlane_wx_prefix "${wxWidgets_CONFIG_EXECUTABLE}" DIRECTORY)
  get_filename_component(_fretlane_wx_prefix "${_fretlane_wx_prefix}" DIRECTORY)
  list(APPEND CMAKE_FIND_ROOT_PATH ${_fretlane_wx_prefix})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C and C++ run-times and winpthreads linked in: a program then needs
# only the DLLs that come with Windows.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
