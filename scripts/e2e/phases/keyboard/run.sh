# A click and keys while the start loads the library (keyboard-start.e2e): the click stands and the
# keys come after it in their order. The keyboard after dialogs (keyboard.e2e): once About, or a sheet
# left by OK, Cancel or Escape, is closed, Up and Down move the channel tree's selection and Space opens the selected node's sheet,
# with no click in between; a click on a block node selects it and shows its items.
# splash: shown
# needs:
failed=0
out="$E2E_ARTIFACTS/keyboard"
mkdir -p "$out"
e2e_play keyboard-start "$E2E_ROOT/scripts/e2e/phases/keyboard/keyboard-start.e2e" /STEP_DEV || failed=1
python3 "$E2E_ROOT/scripts/e2e/phases/keyboard/check_keyboard.py" "$E2E_ROOT/scripts/e2e/phases/keyboard/keyboard-start.e2e" "$E2E_ARTIFACTS/keyboard-start" || failed=1
e2e_play keyboard "$E2E_ROOT/scripts/e2e/phases/keyboard/keyboard.e2e" /STEP_DEV || failed=1
python3 "$E2E_ROOT/scripts/e2e/phases/keyboard/check_keyboard.py" "$E2E_ROOT/scripts/e2e/phases/keyboard/keyboard.e2e" "$out" || failed=1
exit "$failed"
