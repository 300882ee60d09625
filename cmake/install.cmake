# Installation: the program, its manual page compressed as distributions ship manual pages, and in
# the documentation directory the licence, the changelog, the README and the sample year.
include(GNUInstallDirs)
find_program(GZIP_EXECUTABLE gzip REQUIRED)
file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/man)
set(LOTTO_MANUAL_PAGE ${CMAKE_CURRENT_BINARY_DIR}/man/lotto.1.gz)
# Without a name or a time in the gzip header, so that the same page gives the same bytes.
add_custom_command(
  OUTPUT ${LOTTO_MANUAL_PAGE}
  COMMAND ${GZIP_EXECUTABLE} -9 -n -c ${CMAKE_CURRENT_SOURCE_DIR}/man/lotto.1 > ${LOTTO_MANUAL_PAGE}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/man/lotto.1
  COMMENT "Compressing the manual page")
add_custom_target(manual_page ALL DEPENDS ${LOTTO_MANUAL_PAGE})
install(TARGETS lotto RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped install also drops the compilers' version notes, as dh_strip does.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment
                    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:lotto>\"
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()")
install(FILES LICENSE NEWS.md README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES examples/lottosz.dat DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(FILES ${LOTTO_MANUAL_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
