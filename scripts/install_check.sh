#!/usr/bin/env bash
# Installs the build in ./build into a temporary prefix, checks that every installed file is there and valid, and
# starts each installed program with --version where no display is.
set -euo pipefail
cd "$(dirname "$0")/.."
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
cmake --install build --prefix "$prefix" >/dev/null
libdir="$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' build/CMakeCache.txt)"
for f in bin/Ovex_Link bin/Ovex_Link_Receive bin/Ovex_Link_Setup "${libdir:-lib}/Ovex_Link/libovex_sound.so" \
    share/applications/Ovex_Link.desktop share/applications/Ovex_Link_Receive.desktop \
    share/applications/Ovex_Link_Setup.desktop share/icons/hicolor/scalable/apps/ovex-link.svg \
    share/man/man1/Ovex_Link.1 share/man/man1/Ovex_Link_Receive.1 share/man/man1/Ovex_Link_Setup.1; do
    [ -e "$prefix/$f" ] || { echo "install: $f is missing" >&2; exit 1; }
done
desktop-file-validate "$prefix"/share/applications/*.desktop
version="$(sed -n 's/^project(Ovex_Link VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
for program in Ovex_Link Ovex_Link_Receive Ovex_Link_Setup; do
    answer="$(cd "$prefix" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/$program" --version)"
    [ "$answer" = "$program $version" ] || { echo "install: $program --version said \"$answer\"" >&2; exit 1; }
done
echo "install: every file in place, every program answers --version ($version)"
