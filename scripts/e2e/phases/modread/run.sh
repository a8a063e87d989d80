# The modules of modular devices read from the network (modread.e2e), in the end-to-end network, on the
# saved E2E configuration: the query adapter's descriptions (scripts/e2e/devices/modread) added to the library
# with the wizard, and the modular adapter's again when an earlier phase deleted its entry; Read Network
# then reads the modular adapter's rack through its backplane and the query adapter's through its modular
# query (the generic role answers as that adapter); both are inserted into the configuration from the
# network tree and saved. check_modread.py reads what the two responders received, the step log and the
# saved listing; the configuration and the library are put back afterwards.
# needs:
failed=0
out="$E2E_ARTIFACTS/modread"
mkdir -p "$out"
e2e_keep modread || exit 1
# The wizard's folder: the query adapter, its rack and module, and the modular adapter's description when
# the library no longer lists it (the commands phase deletes its entry).
eds="$E2E_WORK/modread-eds"
e2e_fresh_folder "$eds"
cp "$E2E_ROOT"/scripts/e2e/devices/modread/*.eds "$eds/"
grep -q 'FileName="002F000C07D10207.eds"' "$library/edslist.xml" ||
  cp "$E2E_ROOT/scripts/e2e/devices/base/E2EModularAdapter.eds" "$eds/"
sed "s|@EDS@|$eds|g" "$E2E_ROOT/scripts/e2e/phases/modread/modread.e2e" > "$out/modread.e2e"
record="$E2E_WORK/modread-received"
e2e_fresh_folder "$record"
# The modular adapter lists its own identity; the generic role lists the query adapter's and answers its
# query: slot 1 the query module, slot 3 a module no description names, slots 2 and 4 empty.
E2E_NET=1
E2E_NET_OPTIONS=(--record "$record"
  --role-option modular --product-code --role-option modular 2001
  --role-option modular --product-name --role-option modular "E2E Modular Adapter"
  --role-option generic --product-code --role-option generic 2002
  --role-option generic --product-name --role-option generic "E2E Query Adapter"
  --role-option generic --modular --role-option generic 2F003C00000000002F00990000000000)
# The module the responder names and no library file describes.
E2E_MESSAGES=('Error: ^No EDS file in base of module with ExternalID= 2F 00 99 00')
e2e_play modread "$out/modread.e2e" /STEP_DEV || failed=1
cp "$record"/*.txt "$out/" 2>/dev/null || true
cp "$configuration/protocol configuration.lst" "$out/" 2>/dev/null || true
PYTHONDONTWRITEBYTECODE=1 python3 "$E2E_ROOT/scripts/e2e/phases/modread/check_modread.py" "$out" "$record" "$configuration" \
  "$library" || failed=1
e2e_put_back modread
exit "$failed"
