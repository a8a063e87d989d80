# Step 9: the host tool's leg. A host project keeps a copy of the "E2E" configuration (as the phases
# before left it, with its "EDS" folder) in its tool folder and starts tarvic with /TPF_IN: on its
# "TPF_IN.XML" (device "PLC1", mode "Open") while it holds its project's lock. The played user
# adds a device, sets the module's address mode to BOOTP, saves and exits; check_host.py reads what went
# back to the host (TPF_OUT.XML's address mode and sizes, the image and listing, field by field).
# The phase leaves the run's stored data as it found it: the current configuration is put back and
# the tool's own folder of the host project is moved into the artifacts.
# needs:
out="$E2E_ARTIFACTS/host"
host="$E2E_WORK/host"
mkdir -p "$out"
stored="$E2E_WORK/home/.local/share/tarvic/Config"
e2e=$(e2e_saved_folder)
uid=E2E-0009
local_folder="$stored/PLC1_$uid"
lock_name="Merin.Project.$uid"

rm -rf "$host" "$local_folder"
mkdir -p "$host/exchange" "$host/project/Tools"
# The host's copy: the configuration's files and its "EDS" folder, nothing else.
cp -a "$e2e" "$host/project/Tools/Eip"
cp "$stored/configpath.ini" "$out/configpath.ini.before"
stored_sums() { (cd "$E2E_WORK" && find home registry.ini -type f -print0 | sort -z | xargs -0 md5sum); }
stored_sums > "$out/stored.before"
cat > "$host/exchange/TPF_IN.XML" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<InvocationInterface>
  <General ProjectRelatedPath="$host/project"/>
  <SubsystemList><SubsystemItem><DeviceList>
    <DeviceItem Name="PLC1">
      <ParameterList>
        <ParameterItem Name="ProjectUniqueID" Value="$uid"/>
        <ParameterItem Name="ProjectExistanceSemaphoreName" Value="$lock_name"/>
        <ParameterItem Name="NbMaxPacketPerSecond" Value="10000"/>
        <ParameterItem Name="OutputDataWordStartIndex" Value="0"/>
        <ParameterItem Name="OutputDataWordRootString" Value="%MW"/>
        <ParameterItem Name="OutputDataMaxSizeinByte" Value="4000"/>
        <ParameterItem Name="InputDataWordStartIndex" Value="0"/>
        <ParameterItem Name="InputDataWordRootString" Value="%MW"/>
        <ParameterItem Name="InputDataMaxSizeinByte" Value="4000"/>
        <ParameterItem Name="PLC_Alignment" Value="2"/>
        <ParameterItem Name="PLC_PlateformFamily" Value="Brisant"/>
        <ParameterItem Name="ProjectOpeningMode" Value="Open"/>
        <ParameterItem Name="ProjectTimeStamp" Value="46000.250000000000"/>
        <ParameterItem Name="ProjectFilesRelatedSaveDir" Value="Tools/Eip"/>
      </ParameterList>
    </DeviceItem>
  </DeviceList></SubsystemItem></SubsystemList>
</InvocationInterface>
EOF

# The host holds its project's lock while the tool runs (the named mutex is a lock file, see
# platform CNamedMutex): a holder of our own, ended by its id.
lock_file="$XDG_RUNTIME_DIR/$lock_name.lock"
python3 "$E2E_ROOT/scripts/e2e/phases/host/hold_lock.py" "$lock_file" > "$out/holder.out" 2>&1 &
holder=$!
trap 'kill "$holder" 2> /dev/null || true' EXIT
for _ in $(seq 50); do grep -q held "$out/holder.out" 2> /dev/null && break; sleep 0.1; done
grep -q held "$out/holder.out" || { echo "run-e2e: the host's lock was not taken" >&2; status=1; }

E2E_MESSAGES=('Information: ^Configuration saved\.$')
e2e_play host "$E2E_ROOT/scripts/e2e/phases/host/host.e2e" "/TPF_IN:$host/exchange" || status=1

kill "$holder" 2> /dev/null || true
wait "$holder" 2> /dev/null || true
rm -f "$lock_file"
cp "$host/project/TPF_OUT.XML" "$out/" 2> /dev/null || true
python3 "$E2E_ROOT/scripts/e2e/phases/host/check_host.py" "$E2E_WORK" "$out" "$local_folder" || status=1

# What the later phases start from: the current configuration as before, no second saved channel.
cp "$out/configpath.ini.before" "$stored/configpath.ini"
rm -rf "$out/local"
[ ! -d "$local_folder" ] || mv "$local_folder" "$out/local"
# and the lock file the run kept beside it.
rm -f "$stored/.PLC1_$uid.lock"
stored_sums > "$out/stored.after"
diff "$out/stored.before" "$out/stored.after" > /dev/null ||
  { echo "run-e2e: the host phase changed the run's stored data (stored.before/after)" >&2; status=1; }
exit "${status:-0}"
