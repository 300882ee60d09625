# Installation: the program, its manual page compressed as Debian ships manual pages, and in the
# documentation directory the machine-readable copyright file, the changelog, the README and the
# sample year.
include(GNUInstallDirs)
find_program(GZIP_EXECUTABLE gzip REQUIRED)
# Compresses SOURCE into the build tree as OUTPUT, without a name or a time in the header.
function(lotto_gzip target source output)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${GZIP_EXECUTABLE} -9 -n -c ${source} > ${output}
    DEPENDS ${source}
    COMMENT "Compressing ${source}")
  add_custom_target(${target} ALL DEPENDS ${output})
endfunction()
file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/man ${CMAKE_CURRENT_BINARY_DIR}/doc)
set(LOTTO_MANUAL_PAGE ${CMAKE_CURRENT_BINARY_DIR}/man/lotto.1.gz)
set(LOTTO_CHANGELOG ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog.gz)
lotto_gzip(manual_page ${CMAKE_CURRENT_SOURCE_DIR}/man/lotto.1 ${LOTTO_MANUAL_PAGE})
lotto_gzip(changelog ${CMAKE_CURRENT_SOURCE_DIR}/debian/changelog ${LOTTO_CHANGELOG})
install(TARGETS lotto RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped install also drops the compilers' version notes, as dh_strip does.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment
                    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:lotto>\"
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()")
install(FILES debian/copyright ${LOTTO_CHANGELOG} README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES examples/lottosz.dat DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(FILES ${LOTTO_MANUAL_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
