# Cross build of the program for 32-bit ARM Linux (ARMv7, hard float) with
# Debian's cross compiler and its multiarch libraries (libncurses-dev:armhf).
# The programs it makes run on this machine under qemu-user, which CTest uses
# to run the unit tests (scripts/test-arm runs the rest).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(TOSSTIME_TRIPLET arm-linux-gnueabihf)
set(CMAKE_C_COMPILER ${TOSSTIME_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${TOSSTIME_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${TOSSTIME_TRIPLET})

# The multiarch libraries live beside the machine's own, in
# /usr/lib/arm-linux-gnueabihf; pkg-config reads only their entries.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${TOSSTIME_TRIPLET}/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# qemu-user runs the programs against this machine's multiarch root, where
# the packages put the loader and the libraries as on a board. Not with -L:
# qemu puts that prefix in front of every absolute name the program opens
# where it exists there, so a listing of / would show the cross root's bin,
# include and lib instead of this machine's.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm)

# The Debian architecture: the package's, and the one dpkg-buildflags gives
# the hardening flags for.
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE armhf)
set(ENV{DEB_HOST_ARCH} armhf)
