# What is installed and how it is packaged: on Linux a .deb that holds each program, its manual
# page and the documents Debian asks of every package; on Windows a .zip with one folder
# quernix-VERSION-win32 of the programs (each with its version resource), the Windows README,
# the licence and the sample collection with its catalogue.
include(GNUInstallDirs)
if(WIN32)
  # The version resources, compiled by windres (binutils-mingw-w64-i686).
  enable_language(RC)
endif()
# Installed directories are rwxr-xr-x whatever the umask of the build, as a package wants them.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Files installed compressed; -n leaves out name and time, so the archive is the same from build
# to build.
function(quernix_gzip source output)
  add_custom_command(OUTPUT ${output}
                     COMMAND gzip -9nc ${source} > ${output}
                     DEPENDS ${source})
endfunction()

# The version resource of the Windows program TARGET, from the one template: the project's
# version, the licence's copyright line, and as its description the NAME line of its manual
# page PAGE ("quernix \- identify ..."), so that the page and Explorer say the same.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE quernix_copyright REGEX "^Copyright " LIMIT_COUNT 1)
function(quernix_version_resource target page)
  file(STRINGS ${page} name_line REGEX "^${target} \\\\- " LIMIT_COUNT 1)
  string(REGEX REPLACE "^${target} \\\\- " "" description "${name_line}")
  if(description STREQUAL "" OR description MATCHES "[\"\\\\]")
    message(FATAL_ERROR "${page}: no plain NAME line \"${target} \\- WHAT IT DOES\"")
  endif()
  string(SUBSTRING "${description}" 0 1 first)
  string(SUBSTRING "${description}" 1 -1 rest)
  string(TOUPPER "${first}" first)
  set(description "${first}${rest}")
  set(program ${target})
  get_target_property(output_name ${target} OUTPUT_NAME)
  if(output_name)
    set(program ${output_name})
  endif()
  set(file_name ${program}${CMAKE_EXECUTABLE_SUFFIX})
  set(tweak 0)
  if(PROJECT_VERSION_TWEAK)
    set(tweak ${PROJECT_VERSION_TWEAK})
  endif()
  set(version_numbers
      "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},${tweak}")
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/version/${program}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/version.rc.in ${rc} @ONLY)
  # An object library of its own, so that the resource compiler gets none of the program's C++
  # flags.
  add_library(${target}_version_resource OBJECT ${rc})
  target_link_libraries(${target} PRIVATE ${target}_version_resource)
endfunction()

# quernix_install_program(TARGET PAGE): installs the program TARGET and, on Linux, its manual
# page, configured from PAGE (man/NAME.SECTION.in); on Windows it gives the program its version
# resource and puts it into the .zip's folder. On Linux the program is stripped as Debian
# strips it: no symbols, and no compiler notes (.comment, .note).
function(quernix_install_program target page)
  if(WIN32)
    quernix_version_resource(${target} ${page})
    install(TARGETS ${target} RUNTIME DESTINATION .)
    return()
  endif()
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(CODE "execute_process(
    COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${target}>\"
    COMMAND_ERROR_IS_FATAL ANY)")
  get_filename_component(name ${page} NAME_WLE)
  get_filename_component(section ${name} LAST_EXT)
  string(SUBSTRING ${section} 1 -1 section)
  configure_file(${page} ${name} @ONLY)
  quernix_gzip(${CMAKE_CURRENT_BINARY_DIR}/${name} ${CMAKE_CURRENT_BINARY_DIR}/${name}.gz)
  add_custom_target(${target}_manual ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/${name}.gz)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${name}.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endfunction()

if(WIN32)
  # Texts for Windows users in CR LF, as Notepad and cmd's type show them: the licence, and the
  # README written for them (packaging/README-windows.txt.in, plain ASCII, so that every code
  # page shows it alike). The sample collection goes as it is, its catalogue with it.
  configure_file(LICENSE LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
  configure_file(packaging/README-windows.txt.in README.txt @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt ${CMAKE_CURRENT_BINARY_DIR}/README.txt
          DESTINATION .)
  install(DIRECTORY samples/collection/ DESTINATION samples)
else()
  # The package's copyright file (the licence, in Debian's machine-readable form) and its
  # changelog, whose top entry must be the version being built.
  file(STRINGS packaging/changelog changelog_top LIMIT_COUNT 1)
  if(NOT changelog_top MATCHES "^quernix \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "packaging/changelog: the top entry is not version ${PROJECT_VERSION}")
  endif()
  quernix_gzip(${PROJECT_SOURCE_DIR}/packaging/changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
  add_custom_target(package_docs ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
  install(FILES packaging/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
          RENAME quernix)
endif()

set(CPACK_PACKAGE_NAME quernix)
set(CPACK_PACKAGE_VENDOR "The QUERNIX authors")
set(CPACK_PACKAGE_CONTACT "The QUERNIX authors <quernix@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "identify CAS cassette images by their raw CRC")
# The extended description, in lines under 80 columns as Debian's control file wants them.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "QUERNIX checks cassette images in the CAS format, computes the raw CRC of"
  "each, and looks it up in the program catalogue quernixa.txt. For every image"
  "that the catalogue knows it prints the program's name and writes a DEL line"
  "into the delete batch torol.bat, so that the identified images can be removed"
  "later. Its messages are Hungarian and English, in DOS code page 852."
  "quernix-torol acts on the batch on Linux, re-checking every file before it"
  "removes or moves it; quernix-report audits a whole collection read-only, with"
  "what it lacks, as a table, TSV or JSON Lines; quernix-add writes catalogue"
  "records for the images the catalogue lacks.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win32)
  # Everything in one folder quernix-VERSION-win32, the package's own name.
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  set(CPACK_STRIP_FILES ON)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  # The dependencies are what the binaries link, found by dpkg-shlibdeps.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # Control files with the modes dpkg expects (0644 for text, 0755 for scripts).
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()
include(CPack)
