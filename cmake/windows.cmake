# The Windows build's own part, after the program's targets: lotto.exe for the Windows console,
# cross-compiled with MinGW-w64 (cmake/mingw-w64-x86_64.cmake), its unit tests run under wine, and
# its zip.

# One file that needs only the system's DLLs: the C and C++ runtimes are linked in.
target_link_options(lotto PRIVATE -static)

if(BUILD_TESTING)
  add_subdirectory(tests/windows)
endif()

# The zip, built by `cpack` in the build directory: lotto.exe, the README, the licence and the
# sample lottosz.dat, side by side.
install(TARGETS lotto RUNTIME DESTINATION .)
install(FILES README.md examples/lottosz.dat DESTINATION .)
if(EXISTS ${PROJECT_SOURCE_DIR}/LICENSE)
  install(FILES LICENSE DESTINATION .)
endif()
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME lotto)
set(CPACK_SYSTEM_NAME windows-x64)
set(CPACK_STRIP_FILES ON)
include(CPack)
