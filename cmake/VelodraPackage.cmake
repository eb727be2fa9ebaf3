# The engine as a CMake package: `cmake --install` puts the static libraries, the headers (include
# paths as the engine's own code writes them, under include/velodra) and VelodraConfig.cmake, with
# which another project's find_package(Velodra) gets the imported targets Velodra::velodra (the whole
# engine) and Velodra::<layer>, their third-party dependencies found again.
include(CMakePackageConfigHelpers)

set(VELODRA_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Velodra)
get_property(_velodra_libraries GLOBAL PROPERTY VELODRA_INSTALLED_LIBRARIES)
install(TARGETS ${_velodra_libraries} EXPORT VelodraTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/lib/ DESTINATION ${VELODRA_INSTALLED_INCLUDE_DIR}
        FILES_MATCHING PATTERN "*.hpp")
install(EXPORT VelodraTargets NAMESPACE Velodra:: DESTINATION ${VELODRA_PACKAGE_DIR})

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/VelodraConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/VelodraConfig.cmake
                              INSTALL_DESTINATION ${VELODRA_PACKAGE_DIR})
# 0.x: a new minor version may change the interface.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/VelodraConfigVersion.cmake
                                 COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/VelodraConfig.cmake ${PROJECT_BINARY_DIR}/VelodraConfigVersion.cmake
        DESTINATION ${VELODRA_PACKAGE_DIR})
