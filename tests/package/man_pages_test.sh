#!/bin/sh
# The man pages render at 80 columns without a warning from groff or man (roff mistakes, lines
# that cannot be filled or broken), each with its NAME section.
# Usage: man_pages_test.sh FOLDER-OF-PAGES
set -u
if ! command -v man >/dev/null; then
    echo "skipped: man is not installed (make test installs it as root: man-db)"
    exit 77
fi
status=0
for page in "$1"/*.1; do
    warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    if [ -n "$warnings" ]; then
        echo "$page: $warnings"
        status=1
    fi
    if ! MANWIDTH=80 man -l "$page" 2>/dev/null | grep -q '^NAME$'; then
        echo "$page: no NAME section"
        status=1
    fi
done
[ $status = 0 ] && echo "$(ls "$1"/*.1 | wc -l) man pages render without warnings"
exit $status
