# A configuration over the module's connection limit: a copy of the saved E2E configuration whose channel
# allows one connection (set_channel_limit.py writes the limit into its saved tree) is opened, and its
# save is refused with its message (limit.e2e); no file of it changes (check_limit.py). The saved E2E
# configuration is then put back as it was.
failed=0
out="$E2E_ARTIFACTS/limit"
mkdir -p "$out"
configuration="$E2E_WORK/home/.local/share/tarvic/Config/E2E"
tree="$configuration/EipIOBin.10"
[ -f "$tree" ] || { echo "run-e2e: limit: no saved channel tree $tree" >&2; exit 1; }
rm -rf "$out/E2E-saved"
cp -a "$configuration" "$out/E2E-saved"
hashes() { (cd "$configuration" && find . -type f ! -name Tarvic.log ! -name Log.txt -print0 | sort -z | xargs -0 sha256sum); }
python3 "$E2E_ROOT/scripts/e2e/shared/set_channel_limit.py" "$tree" GEN_MAX_CONNECTIONS 1 > "$out/limit-before.txt" || failed=1
hashes > "$out/hashes-before.txt"
[ "$failed" = 1 ] || e2e_play limit "$E2E_ROOT/scripts/e2e/phases/limit/limit.e2e" /STEP_DEV || failed=1
hashes > "$out/hashes-after.txt"
rm -rf "$configuration"
cp -a "$out/E2E-saved" "$configuration"
python3 "$E2E_ROOT/scripts/e2e/phases/limit/check_limit.py" "$E2E_ROOT/scripts/e2e/phases/limit/limit.e2e" "$out" || failed=1
exit "$failed"
