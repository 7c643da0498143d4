# Version, install rules and package files of a shared library, the same for
# each of the project's libraries:
#
#   library_package(NAME HEADER MACRO_PREFIX DESCRIPTION)
#
# The version is written once, as the header's MACRO_PREFIX_VERSION_MAJOR,
# _MINOR and _PATCH; it gives the library's VERSION and SOVERSION (the major),
# the CMake package version and the pkg-config version. `cmake --install`
# with component NAME puts
#   the library                      in LIBDIR/
#   the header                       in INCLUDEDIR/NAME/
#   NAME-config.cmake, NAME-config-version.cmake and NAME-targets.cmake
#                                    in LIBDIR/cmake/NAME/ (target NAME::NAME)
#   NAME.pc                          in LIBDIR/pkgconfig/
# The target and the .pc file add INCLUDEDIR/NAME to the include path, so
# callers write #include <NAME.h>. The .pc file is written at install time,
# for the prefix that install uses (cmake --install --prefix, or the
# configured one); its directories are those of GNUInstallDirs under it.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)
set(LIBRARY_PACKAGE_TEMPLATES ${CMAKE_CURRENT_LIST_DIR})

function(library_package name header macro_prefix description)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${header})
  file(READ ${header} text)
  foreach(part MAJOR MINOR PATCH)
    if(NOT text MATCHES "\n#define ${macro_prefix}_VERSION_${part} ([0-9]+)\n")
      message(FATAL_ERROR "${header} defines no ${macro_prefix}_VERSION_${part}")
    endif()
    set(${part} ${CMAKE_MATCH_1})
  endforeach()
  set(LIBRARY_NAME ${name})
  set(LIBRARY_DESCRIPTION "${description}")
  set(LIBRARY_VERSION ${MAJOR}.${MINOR}.${PATCH})
  set_target_properties(${name} PROPERTIES VERSION ${LIBRARY_VERSION} SOVERSION ${MAJOR} PUBLIC_HEADER ${header})
  target_include_directories(${name} INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/${name}>)

  set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/${name})
  install(TARGETS ${name} EXPORT ${name}-targets COMPONENT ${name}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${name})
  install(EXPORT ${name}-targets NAMESPACE ${name}:: FILE ${name}-targets.cmake DESTINATION ${package_dir}
    COMPONENT ${name})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/package)
  configure_package_config_file(${LIBRARY_PACKAGE_TEMPLATES}/library-config.cmake.in ${out}/${name}-config.cmake
    INSTALL_DESTINATION ${package_dir})
  write_basic_package_version_file(${out}/${name}-config-version.cmake VERSION ${LIBRARY_VERSION}
    COMPATIBILITY SameMajorVersion)
  install(FILES ${out}/${name}-config.cmake ${out}/${name}-config-version.cmake DESTINATION ${package_dir}
    COMPONENT ${name})

  # Name, version and description now; the directories when installing, as
  # the prefix is known only then (cmake --install --prefix).
  set(prefix @prefix@)
  set(libdir @libdir@)
  set(includedir @includedir@)
  configure_file(${LIBRARY_PACKAGE_TEMPLATES}/library.pc.in ${out}/${name}.pc.in @ONLY)
  install(CODE "
    set(prefix \"\${CMAKE_INSTALL_PREFIX}\")
    set(libdir [[${CMAKE_INSTALL_LIBDIR}]])
    set(includedir [[${CMAKE_INSTALL_INCLUDEDIR}]])
    foreach(dir libdir includedir)
      if(NOT IS_ABSOLUTE \"\${\${dir}}\")
        string(PREPEND \${dir} [[\${prefix}/]])
      endif()
    endforeach()
    configure_file([[${out}/${name}.pc.in]] [[${out}/${name}.pc]] @ONLY)" COMPONENT ${name})
  install(FILES ${out}/${name}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT ${name})
endfunction()
