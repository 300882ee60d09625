# The Windows build's own part, after the program's targets: lotto.exe for the Windows console,
# cross-compiled with MinGW-w64 (cmake/mingw-w64-x86_64.cmake), its unit tests run under wine, and
# its zip.

# One file that needs only the system's DLLs: the C and C++ runtimes are linked in.
target_link_options(lotto PRIVATE -static)

if(BUILD_TESTING)
  add_subdirectory(tests/windows)
endif()

# The zip, built by `cpack` in the build directory: lotto.exe, the README, the licence, the sample
# lottosz.dat and lotto.exe's own manual (man/lotto-windows.1) rendered as text (which
# `lotto --help` names), side by side, the text files with the CR LF line ends of Windows.
install(TARGETS lotto RUNTIME DESTINATION .)
set(LOTTO_ZIP_TEXT_DIR ${CMAKE_CURRENT_BINARY_DIR}/zip)
find_program(GROFF_EXECUTABLE groff REQUIRED)
add_custom_command(
  OUTPUT ${LOTTO_ZIP_TEXT_DIR}/lotto.1.lf
  COMMAND ${CMAKE_COMMAND} -E make_directory ${LOTTO_ZIP_TEXT_DIR}
  COMMAND ${GROFF_EXECUTABLE} -man -Tutf8 -P-cbou ${PROJECT_SOURCE_DIR}/man/lotto-windows.1
          > ${LOTTO_ZIP_TEXT_DIR}/lotto.1.lf
  DEPENDS ${PROJECT_SOURCE_DIR}/man/lotto-windows.1
  COMMENT "Rendering the manual page as text")
# Writes INPUT with CR LF line ends into the zip's directory as NAME.
set(LOTTO_ZIP_TEXTS)
function(lotto_zip_text name input)
  add_custom_command(
    OUTPUT ${LOTTO_ZIP_TEXT_DIR}/${name}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${LOTTO_ZIP_TEXT_DIR}/${name}
            -P ${PROJECT_SOURCE_DIR}/cmake/crlf.cmake
    DEPENDS ${input} ${PROJECT_SOURCE_DIR}/cmake/crlf.cmake
    COMMENT "Writing ${name} with CR LF line ends")
  set(LOTTO_ZIP_TEXTS ${LOTTO_ZIP_TEXTS} ${LOTTO_ZIP_TEXT_DIR}/${name} PARENT_SCOPE)
endfunction()
lotto_zip_text(README.md ${PROJECT_SOURCE_DIR}/README.md)
lotto_zip_text(LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
lotto_zip_text(lottosz.dat ${PROJECT_SOURCE_DIR}/examples/lottosz.dat)
lotto_zip_text(${LOTTO_MANUAL_TEXT} ${LOTTO_ZIP_TEXT_DIR}/lotto.1.lf)
add_custom_target(zip_texts ALL DEPENDS ${LOTTO_ZIP_TEXTS})
install(FILES ${LOTTO_ZIP_TEXTS} DESTINATION .)
# The zip is the same, byte for byte, whenever it is built from the same commit: lotto.exe's time
# stamp, which the linker and strip take from SOURCE_DATE_EPOCH, and the dates of the zip's
# entries are the time of the last commit (or SOURCE_DATE_EPOCH where the build is given one), the
# entries' dates written in UTC.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(LOTTO_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
else()
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE LOTTO_SOURCE_DATE_EPOCH
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    # Each commit configures the build anew, so that the time is that of the last one.
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --absolute-git-dir
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE LOTTO_GIT_DIR
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(EXISTS "${LOTTO_GIT_DIR}/logs/HEAD")
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${LOTTO_GIT_DIR}/logs/HEAD")
    endif()
  endif()
endif()
if(LOTTO_SOURCE_DATE_EPOCH)
  set_target_properties(lotto PROPERTIES CXX_LINKER_LAUNCHER
                        "${CMAKE_COMMAND};-E;env;SOURCE_DATE_EPOCH=${LOTTO_SOURCE_DATE_EPOCH}")
  set(LOTTO_CPACK_ENVIRONMENT ${CMAKE_CURRENT_BINARY_DIR}/cpack-environment.cmake)
  file(WRITE ${LOTTO_CPACK_ENVIRONMENT}
       "set(ENV{SOURCE_DATE_EPOCH} ${LOTTO_SOURCE_DATE_EPOCH})\nset(ENV{TZ} UTC)\n")
  set(CPACK_PROJECT_CONFIG_FILE ${LOTTO_CPACK_ENVIRONMENT})
endif()
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME lotto)
set(CPACK_SYSTEM_NAME windows-x64)
set(CPACK_STRIP_FILES ON)
include(CPack)
