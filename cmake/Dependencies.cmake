# Every outside library, found once, as imported targets the folders link:
#   PkgConfig::DEVIL      DevIL with ILU
#   PkgConfig::SNDFILE    libsndfile
#   PkgConfig::EBUR128    libebur128
#   PkgConfig::JPEG       libjpeg (the QRF reader decodes the records)
#   PkgConfig::PNG        libpng (qrfconv --export writes the pictures)
#   PkgConfig::FFMPEG     libavformat, libavcodec, libavutil, libswscale,
#                         libswresample
#   PkgConfig::AVFILTER   libavfilter, whose headers alone are used
#   PkgConfig::AVFORMAT   libavformat alone
#   Resample::Resample    libresample
#   Qt6::Widgets, Qt6::Gui, Qt6::Test
#   Qt6::Multimedia      the program's viewer plays the sound
#   Qt6::DBus            the program's end-of-batch notification
#   GTest::gtest, GTest::gtest_main
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

pkg_check_modules(DEVIL REQUIRED IMPORTED_TARGET GLOBAL IL ILU)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET GLOBAL sndfile)
pkg_check_modules(EBUR128 REQUIRED IMPORTED_TARGET GLOBAL libebur128)
pkg_check_modules(JPEG REQUIRED IMPORTED_TARGET GLOBAL libjpeg)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET GLOBAL libpng)
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET GLOBAL
  libavformat libavcodec libavutil libswscale libswresample)
# Its headers only: the library loads it when a picture first needs it.
pkg_check_modules(AVFILTER REQUIRED IMPORTED_TARGET GLOBAL libavfilter)
pkg_check_modules(AVFORMAT REQUIRED IMPORTED_TARGET GLOBAL libavformat)

# Debian's libresample.pc names no library and leaks its own build flags.
find_library(RESAMPLE_LIBRARY resample REQUIRED)
add_library(Resample::Resample UNKNOWN IMPORTED GLOBAL)
set_target_properties(Resample::Resample PROPERTIES IMPORTED_LOCATION ${RESAMPLE_LIBRARY})

if(QRF_BUILD_APP OR QRF_FUZZ)
  find_package(Qt6 REQUIRED COMPONENTS Widgets Gui)
endif()
if(QRF_BUILD_APP)
  find_package(Qt6 REQUIRED COMPONENTS Multimedia DBus)
endif()
if(QRF_BUILD_TESTS)
  find_package(GTest REQUIRED)
  if(QRF_BUILD_APP)
    find_package(Qt6 REQUIRED COMPONENTS Test)
  endif()
endif()
