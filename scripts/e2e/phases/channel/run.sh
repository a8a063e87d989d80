# The scanner module's DHCP and SNMP settings and a device's DHCP service as a user sets them, on the
# saved E2E configuration: channel.e2e sets them (the modular adapter served by the module's DHCP server,
# by its host name; the SNMP agent managed), channel-reopen.e2e finds them after reopening and identifies
# the device by its MAC address, channel-restore.e2e puts everything back and, online, shows the plain
# adapter's port settings by its address type and DNS switch. check_channel.py reads the
# block files, the image and the listing after each start.
# needs:
failed=0
saved=$(e2e_saved_folder) || exit 1
check="$E2E_ROOT/scripts/e2e/phases/channel/check_channel.py"
for step in set:channel reopen:channel-reopen restore:channel-restore; do
  # The last start goes online to the plain adapter.
  if [ "${step%%:*}" = restore ]; then E2E_NET=1; E2E_NET_OPTIONS=(); fi
  e2e_play "${step#*:}" "$E2E_ROOT/scripts/e2e/phases/channel/${step#*:}.e2e" /STEP_DEV || failed=1
  PYTHONDONTWRITEBYTECODE=1 python3 "$check" "${step%%:*}" "$saved" "$E2E_ROOT/scripts/e2e/phases/channel/${step#*:}.e2e" \
    "$E2E_ARTIFACTS/${step#*:}" || failed=1
done
exit "$failed"
