#!/bin/sh
# Installs the Debian packages the build needs: with apt-get when run as root,
# otherwise prints the one command that does it and stops.
missing=""
for p in "$@"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)
    case "$status" in
        *"ok installed"*) ;;
        *) missing="$missing $p" ;;
    esac
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
    echo "Installing:$missing"
    export DEBIAN_FRONTEND=noninteractive
    # Wait for another install to finish instead of failing on its lock.
    lock="-o DPkg::Lock::Timeout=900"
    apt-get $lock update -q || exit 1
    apt-get $lock install -y -q --no-install-recommends $missing || exit 1
else
    echo "These packages are missing:$missing"
    echo "Install them with:"
    echo "    sudo apt-get install -y --no-install-recommends$missing"
    exit 1
fi
