#!/bin/sh
# Installs the built Debian package into a fresh Debian 12 (debootstrap's
# minimal base) with apt-get, as a player would, then starts the game there on
# a private Xvfb and waits for its log to say that start-up went all the way.
# Needs root, debootstrap, Xvfb and a Debian mirror; not part of make test.
#   tools/try-package-on-fresh-debian.sh [PACKAGE.deb] [MIRROR]
set -eu
deb=$(realpath "${1:-build/release/velmora2_1.0.0_$(dpkg --print-architecture).deb}")
mirror=${2:-http://deb.debian.org/debian}
root=$(mktemp -d /tmp/velmora2-fresh-debian.XXXXXX)
xvfb=""
game=""
cleanup() {
    if [ -n "$game" ]; then
        kill "$game" 2>/dev/null || true
        wait "$game" 2>/dev/null || true
    fi
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    umount "$root/tmp/.X11-unix" 2>/dev/null || true
    umount "$root/proc" 2>/dev/null || true
    rm -rf "$root" "$root.debootstrap.log"
}
trap cleanup EXIT

echo "== debootstrap bookworm into $root"
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$root.debootstrap.log" 2>&1
mount -t proc proc "$root/proc"
cp "$deb" "$root/tmp/"
echo "== apt-get install ./$(basename "$deb")"
chroot "$root" sh -c "apt-get update -q >/dev/null && DEBIAN_FRONTEND=noninteractive apt-get install -y -q ./tmp/$(basename "$deb")" |
    grep -E '^(Setting up velmora2|E:)' || true
chroot "$root" velmora2 --version

echo "== start it on a private X server"
mkdir -p "$root/tmp/.X11-unix"
mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
Xvfb -displayfd 5 -screen 0 800x600x24 -nolisten tcp 5>"$root/display" 2>/dev/null &
xvfb=$!
while [ ! -s "$root/display" ]; do sleep 0.1; done
display=":$(tr -d '\n' <"$root/display")"
chroot "$root" sh -c "cd /root && exec env HOME=/root DISPLAY=$display SDL_AUDIODRIVER=dummy velmora2 --window --log" &
game=$!
# "Инициализация приложения завершена" in Windows-1251.
done_line=$(printf '\310\355\350\366\350\340\353\350\347\340\366\350\377 \357\360\350\353\356\346\345\355\350\377')
for _ in $(seq 100); do
    if grep -q "$done_line" "$root/root/log.txt" 2>/dev/null; then
        echo "velmora2 started on a fresh Debian 12: ok"
        exit 0
    fi
    sleep 0.2
done
echo "velmora2 did not finish its start-up on a fresh Debian 12"
exit 1
