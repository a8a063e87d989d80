# A configuration over each of the module's limits in turn: packets per second, connections, devices and
# the input image's size. For each, a copy of the saved E2E configuration whose channel allows one less
# than it holds (set_channel_limit.py reads the count the channel saved and writes the limit into its
# saved tree) is opened, and its save is refused with its message, naming what the channel holds and the
# limit (limit.e2e, the limit's refusal filled in); no file of it changes (check_limit.py). Then a
# connection limit other than 128 is saved (limit-save.e2e, check_limit_save.py). The saved E2E
# configuration is put back after each.
# needs:
failed=0
out="$E2E_ARTIFACTS/limit"
mkdir -p "$out"
configuration="$E2E_WORK/home/.local/share/tarvic/Config/E2E"
tree="$configuration/EipIOBin.10"
[ -f "$tree" ] || { echo "run-e2e: limit: no saved channel tree $tree" >&2; exit 1; }
rm -rf "$out/E2E-saved"
cp -a "$configuration" "$out/E2E-saved"
hashes() { (cd "$configuration" && find . -type f ! -name Tarvic.log ! -name Log.txt -print0 | sort -z | xargs -0 sha256sum); }
set_key() { python3 "$E2E_ROOT/scripts/e2e/shared/set_channel_limit.py" "$tree" "$@"; }
# NAME LIMIT-KEY COUNT-KEY, and the limit's refusal (%C what the channel holds, %L the limit).
limits=(
  "packets|GEN_MAX_PACKETS|GEN_CURRENT_PACKETS|Your configuration generates %C packet/s and the module handles only %L packet/s."
  "connections|GEN_MAX_CONNECTIONS|GEN_CURRENT_CONNECTIONS|Your configuration contains currently %C connections. You can not have more than %L connections in a configuration."
  "devices|GEN_MAX_NUMBER_DEVICE|GEN_CURRENT_NUMBER_DEVICE|Your configuration contains currently %C devices. You can not have more than %L devices in a configuration."
  "image|GEN_INPUT_MAX_SIZE|GEN_INPUT_CURRENT_SIZE|Your configuration has %C words of Input and [0-9]+ words of Output and the module is configured to export a maximum of %L words of Input and"
)
for entry in "${limits[@]}"; do
  IFS='|' read -r name key count_key refusal <<< "$entry"
  play="limit-$name"
  dir="$E2E_ARTIFACTS/$play"
  mkdir -p "$dir"
  count=$(set_key "$count_key") || { failed=1; continue; }
  [ "$count" -ge 1 ] || { echo "run-e2e: limit: the saved channel holds $count for $count_key" >&2; failed=1; continue; }
  set_key "$key" $((count - 1)) > /dev/null || { failed=1; continue; }
  refusal=${refusal//%C/$count}
  refusal=${refusal//%L/$((count - 1))}
  printf '%s\n' "$refusal" > "$dir/refusal.txt"
  hashes > "$dir/hashes-before.txt"
  # The box waited for: the refusal's text up to its first figure that is no count of ours.
  sed "s|@LIMIT@|${refusal%%\[0-9\]*}|" "$E2E_ROOT/scripts/e2e/phases/limit/limit.e2e" > "$out/$play.e2e"
  # The sheet's warning, then the save's refusal and its report.
  pattern=$(printf '%s' "$refusal" | sed 's/[.]/\\./g')
  E2E_MESSAGES=("Error: ^$pattern" "Error: ^This configuration can not be saved\. $pattern"
    'Information: ^An error occurs during saving\. The configuration is not saved\.$')
  e2e_play "$play" "$out/$play.e2e" /STEP_DEV || failed=1
  hashes > "$dir/hashes-after.txt"
  rm -rf "$configuration"
  cp -a "$out/E2E-saved" "$configuration"
  python3 "$E2E_ROOT/scripts/e2e/phases/limit/check_limit.py" "$out/$play.e2e" "$dir" || failed=1
done
# A connection limit other than 128 (thirteen or more over what the channel holds, not a multiple of 8),
# saved: the health table that opens the input image takes ceil(limit / 8) bytes, a whole number of the
# PLC's 2-byte words (an odd count is refused, the XSY could not place the inputs), and the module's general
# record, Dravo.XSY's module structure and every connection record follow it (check_limit_save.py,
# field by field against the configuration as saved before).
play=limit-save
dir="$E2E_ARTIFACTS/$play"
mkdir -p "$dir"
if count=$(set_key GEN_CURRENT_CONNECTIONS); then
  limit=$((count + 13))
  while [ $((limit % 8)) -eq 0 ] || [ $(((limit + 7) / 8 % 2)) -ne 0 ] || [ $(((limit + 7) / 8)) -eq 16 ]; do
    limit=$((limit + 1))
  done
  rm -rf "$dir/before"
  cp -a "$configuration" "$dir/before"
  set_key GEN_MAX_CONNECTIONS "$limit" > /dev/null || failed=1
  E2E_MESSAGES=('Information: ^Configuration saved\.$')
  e2e_play "$play" "$E2E_ROOT/scripts/e2e/phases/limit/limit-save.e2e" /STEP_DEV || failed=1
  python3 "$E2E_ROOT/scripts/e2e/phases/limit/check_limit_save.py" "$E2E_ROOT/scripts/e2e/phases/limit/limit-save.e2e" \
    "$dir" "$dir/before" "$configuration" "$limit" || failed=1
  rm -rf "$configuration"
  cp -a "$out/E2E-saved" "$configuration"
else
  failed=1
fi
exit "$failed"
