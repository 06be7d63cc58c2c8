#!/usr/bin/env bash
# The Debian package of this build tree: packs the binaries already built (no second build),
# checks the file list and control fields, installs it, runs two programs, removes it, checks
# that its files are gone, and runs lintian. Needs root (dpkg -i); skipped (77) otherwise.
set -euo pipefail
build=$1

if [ "$(id -u)" -ne 0 ]; then
  echo "SKIPPED: installing a package needs root"
  exit 77
fi
if dpkg-query -W -f='${Status}' fernwright 2>/dev/null | grep -q "ok installed"; then
  echo "SKIPPED: a fernwright package is installed on this machine already; it is left alone"
  exit 77
fi
for tool in cpack dpkg-deb dpkg lintian; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/setup installs it)"; exit 1; }
done

work=$(mktemp -d)
installed=0
user_before=0
getent passwd fernwright-server >/dev/null && user_before=1
cleanup() {
  if [ "$installed" = 1 ]; then dpkg --purge fernwright >/dev/null 2>&1 || true; fi
  if [ "$user_before" = 0 ] && getent passwd fernwright-server >/dev/null; then
    userdel fernwright-server >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

# gzip keeps the packing of sanitizer-sized binaries to seconds.
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip >"$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/fernwright_*.deb)

dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/files"
for f in /opt/fernwright/fernwright /opt/fernwright/fernwright-server /opt/fernwright/fernwright-tool \
  /opt/fernwright/fernwright-setup /opt/fernwright/libFernwrightCESetup.so /opt/fernwright/sounds/connect.wav \
  /usr/bin/fernwright /usr/bin/fernwright-server /usr/bin/fernwright-tool /usr/bin/fernwright-setup \
  /usr/share/applications/fernwright.desktop /usr/share/icons/hicolor/48x48/apps/fernwright.png \
  /usr/share/icons/hicolor/scalable/apps/fernwright.svg /lib/systemd/system/fernwright-server.service \
  /usr/share/doc/fernwright/copyright /usr/share/doc/fernwright/changelog.gz \
  /usr/share/man/man1/fernwright.1.gz /usr/share/man/man1/fernwright-setup.1.gz; do
  grep -qx "$f" "$work/files" || fail "$f is not in the package"
done
# Nothing of a user's home, and no data folder, comes with the package.
if grep -E '^/(home|root)/|/opt/fernwright/(profiles|bases|logs|mailbox)' "$work/files"; then
  fail "the package holds data or home files"
fi
[ "$(dpkg-deb -f "$deb" Package)" = fernwright ] || fail "Package field"
[ "$(dpkg-deb -f "$deb" Version)" = 1.53 ] || fail "Version field"
[ "$(dpkg-deb -f "$deb" Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture field"
depends=$(dpkg-deb -f "$deb" Depends)
for d in libc6 libqt6widgets6 qt6-qpa-plugins; do
  [[ "$depends" == *"$d"* ]] || fail "Depends lacks $d: $depends"
done
# Listed to a file first: under pipefail, grep -q leaving early would fail the pipe with SIGPIPE.
dpkg-deb --ctrl-tarfile "$deb" | tar -t >"$work/control"
grep -qx './prerm' "$work/control" || fail "no prerm"

dpkg -i "$deb" >"$work/dpkg-i.log" 2>&1 || { cat "$work/dpkg-i.log"; fail "dpkg -i"; }
installed=1
[ "$(fernwright --version)" = "fernwright 1.53" ] || fail "fernwright --version"
[[ "$(fernwright-setup --help)" == *"uninstall DIR"* ]] || fail "fernwright-setup --help"
mkdir -p "$work/data/bases" "$work/data/profiles"
touch "$work/data/bases/EURUSD60.hst" "$work/data/profiles/server.ini" "$work/data/profiles/securities.sym"
fernwright-setup uninstall "$work/data" >/dev/null || fail "fernwright-setup uninstall"
[ ! -e "$work/data/bases/EURUSD60.hst" ] && [ ! -e "$work/data/profiles/server.ini" ] \
  && [ -e "$work/data/profiles/securities.sym" ] || fail "the removal hooks of the installed library"
getent passwd fernwright-server >/dev/null || fail "no fernwright-server system user"
[ -d /var/lib/fernwright-server ] || fail "no /var/lib/fernwright-server"
[ ! -e /etc/systemd/system/multi-user.target.wants/fernwright-server.service ] || fail "the service was enabled"
if command -v systemd-analyze >/dev/null; then
  systemd-analyze verify /lib/systemd/system/fernwright-server.service || fail "the service unit does not verify"
fi

# A user who cannot write /opt/fernwright gets a data folder of their own on the first start,
# and the program folder stays free of data. The terminal is stopped once the tree is there.
if getent passwd nobody >/dev/null; then
  chmod 711 "$work"
  home="$work/home"
  mkdir -m 777 "$home"
  runuser -u nobody -- env HOME="$home" XDG_DATA_HOME= QT_QPA_PLATFORM=offscreen fernwright >"$work/terminal.log" 2>&1 &
  terminal=$!
  for _ in $(seq 600); do
    [ -d "$home/.local/share/Fernwright/profiles/default" ] && break
    kill -0 "$terminal" 2>/dev/null || break
    sleep 0.1
  done
  kill -TERM "$terminal" 2>/dev/null || true
  wait "$terminal" || true
  for sub in profiles/default bases logs mailbox; do
    [ -d "$home/.local/share/Fernwright/$sub" ] || { cat "$work/terminal.log"; fail "no $sub in the user's data folder"; }
  done
  [ ! -e /opt/fernwright/profiles ] || fail "the terminal wrote data into /opt/fernwright"
fi

# Run-time data in the program folder goes with the removal hooks in prerm.
mkdir -p /opt/fernwright/logs
touch /opt/fernwright/logs/20261214.log
dpkg -r fernwright >"$work/dpkg-r.log" 2>&1 || { cat "$work/dpkg-r.log"; fail "dpkg -r"; }
while read -r f; do
  [ -n "$f" ] && [ "$f" != / ] || continue
  if [ -f "$f" ] || [ -L "$f" ]; then fail "$f is still there after dpkg -r"; fi
done <"$work/files"
[ ! -e /opt/fernwright/logs ] || fail "prerm did not run the removal hooks"
[ ! -e /opt/fernwright ] || fail "/opt/fernwright is still there"
# Purging also takes the demo server's state.
dpkg --purge fernwright >"$work/dpkg-purge.log" 2>&1 || { cat "$work/dpkg-purge.log"; fail "dpkg --purge"; }
installed=0
[ ! -e /var/lib/fernwright-server ] || fail "/var/lib/fernwright-server is still there after purge"

lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1 \
  || { cat "$work/lintian.log"; fail "lintian reports an error"; }
cat "$work/lintian.log"
echo "package test passed"
