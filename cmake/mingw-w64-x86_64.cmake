# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64). The programs
# built are Windows executables: ctest runs them under wine through scripts/wine-run.sh.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The POSIX thread model, whose runtime has std::mutex (GoogleTest needs it); linked statically, it
# adds no DLL.
set(LOTTO_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${LOTTO_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LOTTO_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${LOTTO_MINGW}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${LOTTO_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh)
