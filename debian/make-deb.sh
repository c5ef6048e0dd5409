#!/bin/sh
# Builds the Debian package from the tree (make deb): dpkg-buildpackage with debhelper in a copy
# of the tree's files (those git tracks or would track, and web/node_modules, which make deps
# installs from npm) in OUT/source, so that nothing is written into the tree or beside it. The
# package, its debug symbols and the build's records land in OUT; lintian then checks them and
# fails the build on an error.
#
#   --prebuilt BUILD   package what the CMake build in BUILD made instead of building again
#   --version VERSION  the package's version instead of debian/changelog's newest
#
# usage: debian/make-deb.sh OUT [--prebuilt BUILD] [--version VERSION]
set -eu

usage() {
    echo "usage: $0 OUT [--prebuilt BUILD] [--version VERSION]" >&2
    exit 2
}

[ $# -ge 1 ] || usage
top=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$1"
out=$(cd "$1" && pwd)
shift
prebuilt=
version=
while [ $# -gt 0 ]; do
    case "$1" in
    --prebuilt) [ $# -ge 2 ] || usage; prebuilt=$(cd "$2" && pwd); shift 2 ;;
    --version) [ $# -ge 2 ] || usage; version=$2; shift 2 ;;
    *) usage ;;
    esac
done

source="$out/source"
rm -rf "$source"
mkdir -p "$source"
git -C "$top" ls-files -z --cached --others --exclude-standard |
    tar -C "$top" --null --no-recursion --ignore-failed-read -T - -cf - | tar -C "$source" -xf -
if [ -d "$top/web/node_modules" ]; then
    cp -a "$top/web/node_modules" "$source/web/"
fi

# A later version for the same files: a changelog entry of its own on top.
if [ -n "$version" ]; then
    {
        printf 'quizmoot (%s) unstable; urgency=medium\n\n' "$version"
        printf '  * Built as version %s by debian/make-deb.sh.\n\n' "$version"
        printf ' -- %s  %s\n\n' "$(sed -n 's/^Maintainer: //p' "$source/debian/control")" \
            "$(date -R)"
        cat "$top/debian/changelog"
    } >"$source/debian/changelog"
fi

(cd "$source" && QZ_PREBUILT="$prebuilt" dpkg-buildpackage --build=binary --no-sign)
changes=$(ls -t "$out"/quizmoot_*.changes | head -n 1)
echo "lintian $changes:"
lintian --fail-on error "$changes"
echo "Built: $(sed -n 's/^ [0-9a-f]\{32\} [0-9]* [a-z]* [a-z]* \(.*\.deb\)$/\1/p' "$changes" | tr '\n' ' ')"
