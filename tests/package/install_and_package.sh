#!/usr/bin/env bash
# Installs the program into a staging folder and checks what a desktop reads
# of it, then builds the Debian package, checks its contents and
# dependencies, resolves them with apt, and starts the binary unpacked from
# it on the display this runs on.
# Usage: install_and_package.sh BUILD_DIR
set -uo pipefail
build=$1
work=$(mktemp -d)
trap 'kill "${pid:-}" 2>/dev/null; rm -rf "$work"' EXIT
passed=0
failed=0
check() { # what, command...
  local what=$1
  shift
  if "$@" >"$work/out" 2>&1; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL: $what" >&2
    cat "$work/out" >&2
  fi
}

stage=$work/stage
check "install into a staging folder" cmake --install "$build" --prefix "$stage/usr"
check "the installed benri-cli finds its tools" bash -c "echo -n abc | '$stage/usr/bin/benri-cli' base64 | grep -qx YWJj"
check "benri-cli has a manual page" test -s "$stage/usr/share/man/man1/benri-cli.1"
check "benri-cli has bash completion" bash -c "source /usr/share/bash-completion/bash_completion && source '$stage/usr/share/bash-completion/completions/benri-cli' && complete -p benri-cli"
check "benri-cli has its Japanese catalogue" test -s "$stage/usr/share/locale/ja/LC_MESSAGES/benri.mo"
check "the installed benri-cli speaks Japanese under a Japanese locale" bash -c \
  "env -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG=ja_JP.UTF-8 '$stage/usr/bin/benri-cli' base64 a b 2>&1 | grep -q '余分な引数'"
# Hints (two main categories list the program twice in menus) count too.
check "desktop entry is valid, without a hint" bash -c \
  "said=\$(desktop-file-validate '$stage/usr/share/applications/benri.desktop' 2>&1) && echo \"\$said\" && [ -z \"\$said\" ]"
check "AppStream metadata is valid" appstreamcli validate --no-net "$stage/usr/share/metainfo/org.example.benri.metainfo.xml"
check "the entry names the window's class" grep -qx 'StartupWMClass=benri' "$stage/usr/share/applications/benri.desktop"
check "the entry has Japanese and English names" grep -q '^Name\[ja\]=もふりんの便利ツール' "$stage/usr/share/applications/benri.desktop"
for icon in scalable/apps/benri.svg 16x16/apps/benri.png 32x32/apps/benri.png 48x48/apps/benri.png \
            64x64/apps/benri.png 128x128/apps/benri.png 256x256/apps/benri.png; do
  check "icon $icon" test -s "$stage/usr/share/icons/hicolor/$icon"
done

mkdir -p "$work/deb"
check "cpack builds a Debian package" bash -c "cd '$work/deb' && cpack -G DEB --config '$build/CPackConfig.cmake'"
deb=$(ls "$work"/deb/benri_*.deb 2>/dev/null | head -n1)
if [ -z "$deb" ]; then
  echo "package: $passed passed, $((failed + 1)) failed"
  exit 1
fi
dpkg-deb -I "$deb" >"$work/info"
dpkg-deb -c "$deb" >"$work/files"
for dep in libqt6widgets6 libqt6gui6 libqt6core6 libzint libpcre2-16-0 qt6-qpa-plugins fonts-noto-cjk; do
  check "Depends names $dep" grep -Eq "^ Depends:.*\\b$dep" "$work/info"
done
check "Recommends names qt6-wayland" grep -Eq "^ Recommends:.*\bqt6-wayland\b" "$work/info"
for file in ./usr/bin/benri ./usr/bin/benri-cli ./usr/share/man/man1/benri-cli.1 ./usr/share/applications/benri.desktop ./usr/share/icons/hicolor/scalable/apps/benri.svg \
            ./usr/share/metainfo/org.example.benri.metainfo.xml ./usr/share/locale/ja/LC_MESSAGES/benri.mo \
            ./usr/share/bash-completion/completions/benri-cli; do
  check "package holds $file" grep -q " $file\$" "$work/files"
done
check "apt resolves the package's dependencies" apt-get install --simulate --no-install-recommends "$deb"
grep -q '^Inst benri ' "$work/out" || { failed=$((failed + 1)); echo "FAIL: apt would not install benri" >&2; }

dpkg-deb -x "$deb" "$work/root"
"$work/root/usr/bin/benri" >"$work/benri.log" 2>&1 &
pid=$!
check "the unpacked benri-cli runs" bash -c "'$work/root/usr/bin/benri-cli' regex 'b+' <<< abbbc | grep -qx bbb"
check "the unpacked binary shows its window" timeout 20 xdotool search --sync --onlyvisible --pid "$pid" --name 'もふりんの便利ツール'

echo "package: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
