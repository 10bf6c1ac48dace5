# Cross build for 64-bit Windows with Debian's MinGW-w64 compilers
# (g++-mingw-w64-x86-64-posix). The -posix compilers are the ones with the
# POSIX thread model, which GoogleTest's use of std::mutex needs.
#
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
#
# Programs link fully static, so that they need no DLL beyond those Windows
# ships. Tests run under Wine when it is installed.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(BASCONST_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${BASCONST_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${BASCONST_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${BASCONST_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${BASCONST_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

find_program(BASCONST_WINE wine)
if(BASCONST_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${BASCONST_WINE})
endif()
