#!/usr/bin/env bash
# Checks the Debian package that a Release build made (its target `package`): the package and its
# desktop files with lintian, desktop-file-validate and appstreamcli, then unpacks it into a
# temporary root and runs both installed programs from there as an ordinary user with a temporary
# HOME, as a user who installed the package would.
#
#   package_test.sh BUILD_DIR VERSION BUILT_FILE...
# The package must be newer than every BUILT_FILE (the programs it holds), so that a package left
# from an earlier build is never the one checked.
set -euo pipefail
build=$1 version=$2
shift 2

fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "== $*"; }

tmp=$(mktemp -d)
xvfb='' wm='' program=''
cleanup() {
    for pid in $program $wm $xvfb; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$tmp"
}
trap cleanup EXIT
chmod 755 "$tmp"

step "the package"
deb="$build/norvanta_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no $deb: build the target package first (cmake --build --preset release)"
for built in "$@"; do
    [ "$deb" -nt "$built" ] || fail "$deb is older than $built: build the target package again"
done
dpkg-deb -f "$deb" Depends | grep -q 'libqt6widgets6' || fail "no shared-library dependencies"

step "contents"
# Every file with its mode and owner, as contents.txt beside this script lists them.
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $1, $2, $6}' | sed "s|/$multiarch/|/MULTIARCH/|" |
    LC_ALL=C sort -k3 >"$tmp/contents"
grep -v "^#" "$(dirname "$0")/contents.txt" |
    diff -u --label contents.txt --label "$(basename "$deb")" - "$tmp/contents" ||
    fail "the package's files differ from contents.txt (- expected, + in the package)"

step "lintian"
# Its report is shown whatever the outcome; the note that it runs as root is no finding.
lintian_status=0
lintian --fail-on error,warning "$deb" >"$tmp/lintian.log" 2>&1 || lintian_status=$?
grep -v 'running with root privileges' "$tmp/lintian.log" || true
[ "$lintian_status" = 0 ] || fail "lintian reports errors or warnings"

root=$tmp/root
dpkg-deb -x "$deb" "$root"
share=$root/usr/share

step "desktop entry and AppStream metainfo"
desktop-file-validate "$share/applications/example.quorvane.Norvanta.desktop"
appstreamcli validate --no-net "$share/metainfo/example.quorvane.Norvanta.metainfo.xml"
grep -qx 'Exec=norvanta' "$share/applications/example.quorvane.Norvanta.desktop" ||
    fail "the desktop entry does not start bin/norvanta"
for size in 16 22 24 32 48 64 128 256; do
    [ -f "$share/icons/hicolor/${size}x${size}/apps/example.quorvane.Norvanta.png" ] ||
        fail "no ${size}x${size} icon"
done
zgrep -q 'program\\-folder' "$share/man/man1/norvanta.1.gz" || fail "norvanta.1"
zgrep -q '^\.B norvanta\\-db revisions' "$share/man/man1/norvanta-db.1.gz" || fail "norvanta-db.1"

step "bash completion of norvanta-db"
mkdir -p "$tmp/completion/sub" && touch "$tmp/completion/places.wdb" "$tmp/completion/notes.txt"
completions=$(cd "$tmp/completion" && bash -c '
    source /usr/share/bash-completion/bash_completion
    source "$1"
    complete_at() {
        COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
        COMPREPLY=(); _norvanta_db; printf "%s|" "$(printf "%s\n" "${COMPREPLY[@]}" | sort | xargs)"
    }
    complete_at norvanta-db b
    complete_at norvanta-db build --
    complete_at norvanta-db dump ""
    complete_at norvanta-db check --program-folder ""
    complete_at norvanta-db nearest --
    complete_at norvanta-db nearest -33
    complete_at norvanta-db find --database ""' _ "$share/bash-completion/completions/norvanta-db")
[ "$completions" = "build|--help --program-folder --shared-folder|places.wdb sub|sub|--count --database --help --program-folder||places.wdb sub|" ] ||
    fail "completion gave: $completions"

# Everything under the unpacked root, to show afterwards that the programs wrote nothing there.
manifest() { (cd "$root" && find . -printf '%p %y %s %m %T@\n' | sort); }
manifest >"$tmp/before"

# An ordinary user: nobody when this runs as root, else the user running it.
home=$tmp/home runtime=$tmp/runtime
mkdir -p "$home" "$tmp/etc-xdg" "$runtime"
chmod 700 "$runtime"
as_user=()
if [ "$(id -u)" = 0 ]; then
    chown 65534:65534 "$home" "$runtime"
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
run() {
    env -i HOME="$home" PATH="$root/usr/bin:/usr/bin:/bin" LANG=C.UTF-8 \
        XDG_CONFIG_DIRS="$tmp/etc-xdg" \
        XDG_RUNTIME_DIR="$runtime" ${DISPLAY:+DISPLAY=$DISPLAY} "${as_user[@]}" "$@"
}
[ "$(run id -u)" != 0 ] || fail "the programs would run as root"

step "--version"
[ "$(run norvanta-db --version)" = "norvanta-db $version" ] || fail "norvanta-db --version"
[ "$(run norvanta --version)" = "Norvanta $version" ] || fail "norvanta --version"

step "first start makes the per-user program folder; norvanta-db build installs"
folder=$home/.local/share/Quorvane/Norvanta
common="$home/.local/share/Quorvane/Common Files"
run norvanta-db build
for name in Norvanta.csv Regions.idx index.htm bak/Norvanta.csv bak/Regions.idx; do
    cmp "$share/norvanta/$name" "$folder/$name" || fail "$name not copied from the installed copy"
done
for name in +All.wdb Regions.idx; do
    [ -s "$common/$name" ] || fail "norvanta-db build did not install $name"
done
mkdir "$tmp/by-db"
mv "$common"/* "$tmp/by-db/"

step "a later start keeps the user's edits"
printf '1,0,Testville,60,10,1,100,25,18,-20,5,30,-25,10\r\n' >>"$folder/Norvanta.csv"
run norvanta-db revisions | grep -q '^1 revision line' || fail "the edited source was replaced"
grep -q Testville "$folder/Norvanta.csv" || fail "the edited source was replaced"
cp "$share/norvanta/Norvanta.csv" "$folder/Norvanta.csv"

step "--program-folder: a team's folder"
team=$home/team/Quorvane/Norvanta
run mkdir -p "$team" "$home/team/Quorvane/Common Files"
run cp "$share/norvanta/Norvanta.csv" "$share/norvanta/Regions.idx" "$team/"
run norvanta-db build --program-folder "$team"
[ -s "$home/team/Quorvane/Common Files/+All.wdb" ] || fail "the team's build went elsewhere"

step "the window under Xvfb: Alt+B builds and installs the same"
# Xvfb picks a free display itself and names it once it accepts connections.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$tmp/display" >"$tmp/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
[ -s "$tmp/display" ] || { cat "$tmp/xvfb.log"; fail "Xvfb did not start"; }
export DISPLAY=:$(head -1 "$tmp/display")
openbox >/dev/null 2>&1 & wm=$!
# The window manager is ready once it announces its desktops; a window mapped before that is
# taken over half-way.
for _ in $(seq 100); do xdotool get_num_desktops >/dev/null 2>&1 && break; sleep 0.1; done
run norvanta >"$tmp/window.log" 2>&1 & program=$!
# A search can fail while windows come and go (BadWindow), so it is simply asked again.
win=''
for _ in $(seq 150); do
    win=$(xdotool search --onlyvisible --name "^Norvanta  Version $version\$" 2>/dev/null | head -1) || true
    [ -n "$win" ] && break
    sleep 0.2
done
if [ -z "$win" ]; then
    echo "the program said:"; cat "$tmp/window.log"
    echo "windows:"; xdotool search --name . getwindowname %@ 2>&1 || true
    fail "no window titled 'Norvanta  Version $version'"
fi
xdotool windowactivate --sync "$win" >/dev/null 2>&1 || true
xdotool key --clearmodifiers alt+b
for _ in $(seq 300); do
    [ -s "$common/+All.wdb" ] && [ -s "$common/Regions.idx" ] && break
    sleep 0.1
done
sleep 1
for name in "$tmp"/by-db/*; do
    cmp "$name" "$common/$(basename "$name")" || fail "Alt+B did not install $(basename "$name")"
done

step "the window loaded the installed desktop module once it was shown"
module=$(find "$root" -name norvanta-desktop.so)
[ -n "$module" ] || fail "no desktop module in the package"
pid=$(xdotool getwindowpid "$win")
if ! grep -qF "$module" "/proc/$pid/maps" || grep -q 'desktop module' "$tmp/window.log"; then
    cat "$tmp/window.log"
    fail "the window did not load $module"
fi
kill "$program" && wait "$program" 2>/dev/null || true
program=''

step "nothing was written under the installed root"
manifest >"$tmp/after"
diff "$tmp/before" "$tmp/after" || fail "the programs changed the installed root"
echo "package test passed"
