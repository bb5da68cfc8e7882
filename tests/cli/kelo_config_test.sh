#!/usr/bin/env bash
# kelo-config as a user meets it: exit statuses, exact lines, and the build refusing a bad kelo.json.
set -u
tool=$1 root=$2 here=$3 build_check=${4:-yes}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0 passed=0

check() {  # name, expected status, expected stdout, expected stderr, args...
  local name=$1 want_status=$2 want_out=$3 want_err=$4
  shift 4
  local out err status
  out=$("$tool" "$@" 2>"$work/err"); status=$?
  err=$(cat "$work/err")
  if [[ $status == "$want_status" && $out == "$want_out" && $err == "$want_err" ]]; then
    passed=$((passed + 1))
  else
    failures=$((failures + 1))
    printf 'FAIL %s\n  status %s (want %s)\n  stdout %s\n  stderr %s\n  want   %s\n' \
      "$name" "$status" "$want_status" "$out" "$err" "$want_err"
  fi
}

check "the shipped kelo.json" 0 "" "" check "$root/kelo.json"
check "a bad zoom" 1 "" "Failed to parse kelo config: invalid type: floating point \`99.5\`, expected a whole number from 0 to 4294967295 at line 4 column 13" \
  check "$here/bad_zoom.json"
check "no window" 1 "" "kelo.json must define at least one window configuration" check "$here/no_window.json"
check "window-json of no window" 1 "" "kelo.json must define at least one window configuration" window-json "$here/no_window.json"
check "window-json" 0 "$(cat "$here/shipped_window.json")" "" window-json "$root/kelo.json"
check "unreadable" 2 "" "kelo-config: cannot read $work/none.json" check "$work/none.json"
check "desktop-entry" 0 "$(printf '%s\n' "[Desktop Entry]" "Type=Application" "Name=Kelo" "Exec=\"/opt/my apps/kelo\"" \
  "Icon=org.kelo.app" "StartupWMClass=org.kelo.app" "StartupNotify=true" "Terminal=false" "Categories=Network;")" "" \
  desktop-entry "$root/kelo.manifest.json" "/opt/my apps/kelo"
check "desktop-entry of a single instance" 0 "$(printf '%s\n' "[Desktop Entry]" "Type=Application" "Name=Kelo" \
  "DBusActivatable=true" "Exec=/usr/bin/org.kelo.app" "Icon=org.kelo.app" "StartupWMClass=org.kelo.app" \
  "StartupNotify=true" "Terminal=false" "Categories=Network;")" "" \
  desktop-entry "$root/kelo.manifest.json" /usr/bin/org.kelo.app "$root/kelo.json"
check "dbus-service" 0 "$(printf '%s\n' "[D-BUS Service]" "Name=org.kelo.app" \
  "Exec='/opt/my apps/kelo' --gapplication-service")" "" \
  dbus-service "$root/kelo.manifest.json" "/opt/my apps/kelo" "$root/kelo.json"
sed 's/"multi_instance": false/"multi_instance": true/' "$root/kelo.json" >"$work/multi.json"
check "desktop-entry of many instances" 0 "$("$tool" desktop-entry "$root/kelo.manifest.json" /usr/bin/kelo)" "" \
  desktop-entry "$root/kelo.manifest.json" /usr/bin/kelo "$work/multi.json"
check "dbus-service of many instances" 0 "" \
  "kelo-config: no service file: the bus cannot start org.kelo.app, which runs as many instances" \
  dbus-service "$root/kelo.manifest.json" /usr/bin/kelo "$work/multi.json"
check "desktop-entry of no manifest" 1 "" \
  "Failed to parse the application manifest: missing field \`productName\` at line 6 column 1" \
  desktop-entry "$here/no_window.json" /usr/bin/kelo
check "metainfo of a bad kelo.json" 1 "" "Failed to parse kelo config: invalid type: floating point \`99.5\`, expected a whole number from 0 to 4294967295 at line 4 column 13" \
  metainfo "$root/kelo.manifest.json" "$here/bad_zoom.json"

# The build stops on a bad kelo.json with the same line, before any app is linked. The kelo-config under
# test does the checking, so the build compiles nothing of its own.
if [[ $build_check == no ]]; then
  :
elif cmake -S "$root" -B "$work/build" -DKELO_BUILD_APP=OFF -DKELO_BUILD_TESTS=OFF \
     -DKELO_CONFIG="$here/bad_zoom.json" -DKELO_CONFIG_TOOL="$tool" >/dev/null 2>&1 &&
   ! cmake --build "$work/build" --target kelo_build_inputs >"$work/build.log" 2>&1 &&
   grep -q "Failed to parse kelo config: invalid type: floating point \`99.5\`" "$work/build.log"; then
  passed=$((passed + 1))
else
  failures=$((failures + 1))
  echo "FAIL the build did not stop on a bad kelo.json"
  tail -20 "$work/build.log" 2>/dev/null
fi

echo "$passed passed, $failures failed"
[[ $failures == 0 ]]
