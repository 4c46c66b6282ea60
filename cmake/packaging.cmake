# SPDX-License-Identifier: MIT
# The Debian package: `cpack -G DEB` in the build folder (scripts/package.sh) packs what
# `cmake --install` installs, below /usr.
set(CPACK_PACKAGE_NAME tessarin)
set(CPACK_PACKAGE_VENDOR "The Tessarin Batch developers")
set(CPACK_PACKAGE_CONTACT "The Tessarin Batch developers <tessarin@example.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "batch tool that stamps watermarks and stickers onto images")
set(CPACK_PACKAGE_HOMEPAGE_URL ${OFFICIAL_WEBSITE})
set(CPACK_STRIP_FILES ON)
# Independent of the umask of whoever builds the package.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1) # as in data/debian/changelog.in
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The extended description; CPack puts the summary before it and indents it as Debian wants.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Tessarin Batch stamps up to four overlay layers onto every image of a list
and writes the results into an output folder: a text watermark, placed on a
nine-cell grid or tiled over the whole image, an image watermark, a sticker
and a free text. The preview is a canvas where layers are dragged, scaled,
rotated and retyped in place.

The command-line tool tessarin-cli runs the same engine and batch without a
window, and can share one run out over several machines.")
# The library dependencies come from the executables (dpkg-shlibdeps): libvips, exiv2
# (libexiv2-27 >= 0.27.2, for the metadata) and the rest they link. Qt's image format
# plugins are loaded at run time, so no linked library names them: without them the image list
# cannot read the size of WEBP and TIFF files. libvips loads its HEIF and JPEG XL codecs as
# modules at run time too; they need libheif (with its HEVC and AV1 codecs) and libjxl.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-image-formats-plugins, libheif1, libjxl0.7")
# Text in Chinese, Japanese or Korean is drawn with the fallback face fontconfig finds; without a
# CJK font there is none, and such text comes out as boxes.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "bash-completion")

include(CPack)
