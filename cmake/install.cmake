# What `cmake --install` puts where (GNU directories under the prefix):
#   bin/ncr640                         the program
#   share/ncr640/ncr640.drv            the real-mode image (cmake/realmode.cmake, when built)
#   share/man/man1/*.1                 the manual pages in docs/, when there are any
#   lib/libncr640.so*                  the embedding library
#   include/ncr640/ncr640.h, version.h its C interface
#   lib/cmake/ncr640/                  find_package(ncr640): ncr640::ncr640, a version file
#   lib/pkgconfig/ncr640.pc            pkg-config
# Components: `runtime` (the program, the image, the pages, the library) and
# `development` (the headers, the link name and the package files).

include(CMakePackageConfigHelpers)

install(TARGETS ncr640 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)

file(GLOB NCR640_MAN_PAGES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/docs/*.1)
if(NCR640_MAN_PAGES)
  install(FILES ${NCR640_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT runtime)
endif()

install(TARGETS ncr640_capi EXPORT ncr640Targets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/include/ncr640/ncr640.h
              ${CMAKE_CURRENT_BINARY_DIR}/include/ncr640/version.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/ncr640 COMPONENT development)

set(NCR640_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/ncr640)
install(EXPORT ncr640Targets NAMESPACE ncr640:: DESTINATION ${NCR640_CMAKE_DIR} COMPONENT development)
configure_package_config_file(${CMAKE_CURRENT_SOURCE_DIR}/cmake/ncr640Config.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/package/ncr640Config.cmake
  INSTALL_DESTINATION ${NCR640_CMAKE_DIR}
  PATH_VARS CMAKE_INSTALL_BINDIR CMAKE_INSTALL_DATADIR)
# Any 1.x satisfies find_package(ncr640 1.y) for y up to x.
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/package/ncr640ConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/package/ncr640Config.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/package/ncr640ConfigVersion.cmake
  DESTINATION ${NCR640_CMAKE_DIR} COMPONENT development)

# ncr640.pc finds its prefix from where it lies (${pcfiledir}), so the tree
# works wherever it is installed or unpacked (--prefix, DESTDIR).
set(NCR640_PC_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
if(IS_ABSOLUTE "${NCR640_PC_DIR}")
  set(NCR640_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH NCR640_PC_UP /${NCR640_PC_DIR} /)
  string(REGEX REPLACE "/$" "" NCR640_PC_UP "${NCR640_PC_UP}")
  set(NCR640_PC_PREFIX "\${pcfiledir}/${NCR640_PC_UP}")
endif()
foreach(dir LIBDIR INCLUDEDIR DATADIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(NCR640_PC_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(NCR640_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/cmake/ncr640.pc.in ${CMAKE_CURRENT_BINARY_DIR}/package/ncr640.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/package/ncr640.pc DESTINATION ${NCR640_PC_DIR} COMPONENT development)
