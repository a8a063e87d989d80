# The main window's chrome (chrome.e2e): bars sized by their edges, the workspace's separator, menu
# prompts and mnemonics, the message view's settings, sort, Clear and Copy, the device name box, Next
# Pane, the devices folded, the listing window, About's license and the workspace hidden; then a second
# start (chrome-again.e2e) that finds the layout and the hidden workspace again and shows it.
# check_chrome.py reads the step logs, the window layouts written at each exit and the settings.
# needs:
failed=0
out="$E2E_ARTIFACTS/chrome"
mkdir -p "$out"
layout="$(dirname "$E2E_WORK/registry.ini")/layout.ini"
cp "$layout" "$out/layout-before.ini" 2>/dev/null || : > "$out/layout-before.ini"
e2e_play chrome "$E2E_ROOT/scripts/e2e/phases/chrome/chrome.e2e" /STEP_DEV || failed=1
settings="$E2E_WORK/home/.local/share/tarvic/Config/E2E/configuration.ini"
cp "$layout" "$out/layout-first.ini" 2>/dev/null || : > "$out/layout-first.ini"
cp "$settings" "$out/settings-first.ini" 2>/dev/null || : > "$out/settings-first.ini"
e2e_play chrome-again "$E2E_ROOT/scripts/e2e/phases/chrome/chrome-again.e2e" /STEP_DEV || failed=1
cp "$layout" "$out/layout-again.ini" 2>/dev/null || : > "$out/layout-again.ini"
cp "$settings" "$out/settings-again.ini" 2>/dev/null || : > "$out/settings-again.ini"
python3 "$E2E_ROOT/scripts/e2e/phases/chrome/check_chrome.py" "$E2E_ARTIFACTS" || failed=1
exit "$failed"
