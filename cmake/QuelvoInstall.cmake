# Installation of the library as a C library is consumed: `cmake --install`
# puts libqlvo.so.<version> with its SONAME link and libqlvo.so, every public
# header (include/qlvo.h and the generated ones beside it) in include/, the
# pkg-config file qlvo.pc in <libdir>/pkgconfig and the CMake package
# (find_package(Quelvo) gives the imported target Quelvo::qlvo) in
# <libdir>/cmake/Quelvo. Included by the top-level CMakeLists.txt.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(TARGETS qlvo EXPORT QuelvoTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${QLVO_PUBLIC_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

# pkg-config: the prefix is found from the file's own place, so that an install
# with `cmake --install --prefix <dir>` is found where it was put.
file(RELATIVE_PATH QLVO_PC_UP ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" QLVO_PC_UP "${QLVO_PC_UP}")
set(QLVO_PC_LIBDIR ${CMAKE_INSTALL_LIBDIR})
set(QLVO_PC_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR})
configure_file(${PROJECT_SOURCE_DIR}/cmake/qlvo.pc.in ${PROJECT_BINARY_DIR}/qlvo.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/qlvo.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# CMake package.
set(QLVO_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Quelvo)
install(EXPORT QuelvoTargets NAMESPACE Quelvo:: DESTINATION ${QLVO_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/QuelvoConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/QuelvoConfig.cmake INSTALL_DESTINATION ${QLVO_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/QuelvoConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/QuelvoConfig.cmake ${PROJECT_BINARY_DIR}/QuelvoConfigVersion.cmake
        DESTINATION ${QLVO_CMAKE_DIR})
