# `make package`: Debian packages, one per install component.
#   sendora        the programs, the component module and the demo's sample images
#   libpixova0     the imaging library
#   libpixova-dev  its headers and pixova.pc
# dpkg-shlibdeps finds the Debian packages of the libraries the binaries load.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sendora)
set(CPACK_PACKAGE_VENDOR Sendora)
set(CPACK_PACKAGE_CONTACT "Sendora maintainers <maintainers@sendora.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Image upload component for web pages")
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)

set(CPACK_COMPONENTS_ALL libpixova libpixova_dev)
if(SENDORA_BUILD_COMPONENT)
  list(APPEND CPACK_COMPONENTS_ALL sendora)
endif()

set(CPACK_DEBIAN_SENDORA_PACKAGE_NAME sendora)
set(CPACK_DEBIAN_SENDORA_DESCRIPTION
  "Image upload component for web pages\n The sendora program (demo, upload, serve, register), the component module and the\n pixova program, which converts, rotates and inspects images.")
# The upload command speaks to servers over HTTPS.
set(CPACK_DEBIAN_SENDORA_PACKAGE_RECOMMENDS ca-certificates)

set(CPACK_DEBIAN_LIBPIXOVA_PACKAGE_NAME libpixova${PROJECT_VERSION_MAJOR})
set(CPACK_DEBIAN_LIBPIXOVA_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_LIBPIXOVA_DESCRIPTION
  "Sendora's imaging library\n Decoders and encoders for JPEG, PNG, GIF, TIFF, BMP, PCX, PSD and WBMP, EXIF and IPTC\n metadata, colour conversion and transforms.")

set(CPACK_DEBIAN_LIBPIXOVA_DEV_PACKAGE_NAME libpixova-dev)
set(CPACK_DEBIAN_LIBPIXOVA_DEV_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_LIBPIXOVA_DEV_DEPENDS libpixova)
# The headers include those of libjpeg, libpng and libtiff; static linking needs giflib's.
set(CPACK_DEBIAN_LIBPIXOVA_DEV_PACKAGE_DEPENDS "libjpeg-dev, libpng-dev, libtiff-dev, libgif-dev")
set(CPACK_DEBIAN_LIBPIXOVA_DEV_DESCRIPTION
  "Sendora's imaging library: development files\n Headers and a pkg-config file (pixova.pc) for C++20 programs.")

include(CPack)
