# The Debian package: `cpack -G DEB` in a configured build folder (Release) gives
# norvanta_<version>_<arch>.deb, with its dependencies worked out from the binaries.

# The changelog's newest entry names the version being packaged.
file(STRINGS ${CMAKE_SOURCE_DIR}/packaging/changelog changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^norvanta \\(${PROJECT_VERSION}\\) ")
    message(WARNING "packaging/changelog has no entry for version ${PROJECT_VERSION} on top")
endif()

# A stripped install (`cmake --install --strip`, and every package) strips both programs and the
# desktop module, also of the sections that only name the compiler.
install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
        foreach(binary ${CMAKE_INSTALL_BINDIR}/norvanta ${CMAKE_INSTALL_BINDIR}/norvanta-db
                        ${NORVANTA_INSTALL_MODULEDIR}/norvanta-desktop.so)
            set(file \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${binary}\")
            if(EXISTS \"\${file}\")
                execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment
                                        --remove-section=.note \"\${file}\")
            endif()
        endforeach()
    endif()")

set(CPACK_PACKAGE_NAME norvanta)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Quorvane)
set(CPACK_PACKAGE_CONTACT "Quorvane <norvanta@quorvane.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${PROJECT_HOMEPAGE_URL})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Post hands mail to the system's sendmail; xdg-email gives a compose window when asked for.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "default-mta | mail-transport-agent")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "design weather database of places for engineering programs")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Norvanta keeps the places that engineering programs offer, with their
design weather data. Data maintainers edit the places as a CSV file and
the regions as an index file; Norvanta builds the binary location
databases from them, installs them into the shared data folder, lets the
user browse every place, mails the user's revisions to the maker and puts
the delivered copies back.

The package holds the window (norvanta) and the command-line companion
(norvanta-db), which does the same work in a terminal or a script.")
include(CPack)
