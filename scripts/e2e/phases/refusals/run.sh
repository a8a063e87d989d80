# Wrong input and cancelled sheets, as a user tries them on the saved E2E configuration (refusals.e2e):
# every sheet of the channel tree that can be cancelled, left by Cancel or Escape, then clicks elsewhere
# in the tree; the module's sheet refusing a bad mask, a gateway outside its network and a bad SNMP
# community, with its DHCP page; the inputs of the tables below, each refused with its reason while its dialog stays
# open (the cases are written into the played script after its line "# tables:"); Delete answered No.
# Nothing is changed, so Exit asks nothing and every saved file keeps its bytes (check_refusals.py).
# needs:
failed=0
out="$E2E_ARTIFACTS/refusals"
mkdir -p "$out"
configuration="$E2E_WORK/home/.local/share/tarvic/Config/E2E"
hashes() { (cd "$configuration" && find . -type f ! -name Tarvic.log ! -name Log.txt -print0 | sort -z | xargs -0 sha256sum); }
hashes > "$out/hashes-before.txt"

# Each case: what is typed | the part of the refusal's message that says why.
# The module's address in Module Properties (typed into the emptied address control); the module's mask
# is 255.255.255.0, so 10.78.0.255 is its network's broadcast.
module_addresses=(
  "300.1.2.3|300 is not a valid entry"
  "10.78.0|A value is missing in the address"
  "abc|A value is missing in the address"
  "|A value is missing in the address"
  "255.255.255.255|First byte of this address should be between 1 and 223"
  "0.1.2.3|First byte of this address should be between 1 and 223"
  "127.0.0.1|cannot be a loopback address"
  "1.2.3.4.5|The address has more than 4 parts"
  "-1.2.3.4|-1 is not a valid entry"
  "10.78.0.255|Broadcast address is not allowed as IP Address."
)
# The plain adapter's address on its General page (typed into the in-place editor of its row, each part's
# text selected as the editor moves to it).
device_addresses=(
  "1.2.3.4.5|The address has more than 4 parts"
)
# Addresses the same editor takes as shown: a dot in the filled last part does nothing, and a fifth part
# taken back with Backspace leaves the four shown (what is typed | the keys after it | the row's text).
device_addresses_taken=(
  "10.78.0.13.||10. 78.  0. 13"
  "1.2.3.4.5|Backspace|  1.  2.  3.  4"
)
# The plain adapter's name on its General page.
device_names=(
  "Vanne_été_Überdruck|The device name can only contain letters, numbers"
  "|The device name must not be empty"
  "1Pump|must not begin with a numeral"
  "Pump__A|must not contain two consecutive"
)
# The RPI of the plain adapter's exclusive-owner connection.
rpis=(
  "2.5|2.5 is not a whole number"
  "0.5|0.5 is not a whole number"
)
# A new configuration's name in the Configuration Manager.
config_names=(
  "..|The configuration name \\\"..\\\" is not allowed"
  "a/b|The configuration name \\\"a/b\\\" is not allowed"
  "|Please enter a name for the configuration."
)

# step LINE...: the lines of the played script.
step() { printf '%s\n' "$@"; }
# cases ARRAY EMPTY-STEPS...: for each case, the steps that empty the field, the typing, OK and the box.
typed() { [ -z "$1" ] || printf 'type "%s"\n' "$1"; }

script="$out/refusals.e2e"
{
  sed -n '1,/^# tables:/p' "$E2E_ROOT/scripts/e2e/phases/refusals/refusals.e2e"

  step "# The module's address: each part of the control emptied, then the case typed from the first."
  step 'item * "~EtherNet/IP configuration of the PLC" "Boards Configuration" "~Module 1"' "sleep 300" "key space" \
    'wait "Module Properties"'
  for entry in "${module_addresses[@]}"; do
    for part in 13552 13553 13554 13555; do step "click #$part" "key Ctrl+A" "key Backspace"; done
    step "click #13552"
    typed "${entry%%|*}"
    step "click OK" "box \"${entry#*|}\"" 'wait "Module Properties"'
  done
  step "shot 20-module-address-refused" "click Cancel" 'gone "Module Properties"' 'text "Module 1:  010.078.000.010"'

  step "" "# The device's name on its General page."
  step 'item * "~TCP/IP: " "~Plain  Tarvic Test Adapter"' "key space" 'wait "Tarvic Test Adapter"'
  for entry in "${device_names[@]}"; do
    step "click #11018" "key Ctrl+A" "key Backspace"
    typed "${entry%%|*}"
    step "click OK" "box \"${entry#*|}\"" 'wait "Tarvic Test Adapter"'
  done
  step "shot 21-device-name-refused" "click Cancel" 'gone "Tarvic Test Adapter"'

  step "" "# The device's address in its row's editor; Escape leaves the editor, then Cancel the sheet."
  step 'item * "~TCP/IP: " "~Plain  Tarvic Test Adapter"' "key space" 'wait "Tarvic Test Adapter"'
  for entry in "${device_addresses[@]}"; do
    step 'item #13605 "~IP Address"' "key F2" "sleep 200"
    typed "${entry%%|*}"
    step "key Return" "box \"${entry#*|}\"" 'wait "Tarvic Test Adapter"' "key Escape" "sleep 200"
  done
  step 'text " 10. 78.  0. 12"' "shot 24-device-address-refused"
  for entry in "${device_addresses_taken[@]}"; do
    IFS='|' read -r text keys shown <<< "$entry"
    step 'item #13605 "~IP Address"' "key F2" "sleep 200"
    typed "$text"
    for key in $keys; do step "key $key"; done
    step "key Return" "text \"$shown\""
  done
  step "shot 25-device-address-taken" "click Cancel" 'gone "Tarvic Test Adapter"'

  step "" "# The connection's RPI, in its cell's editor; Escape leaves the editor, then the sheet."
  step 'item * "~TCP/IP: " "~Plain  Tarvic Test Adapter"' "key space" 'wait "Tarvic Test Adapter"' "click Connections" \
    'item #11128 "Tarvic Test Adapter" "Exclusive Owner" General' 'item #13605 "~RPI"' "key F2" "wait 20"
  for entry in "${rpis[@]}"; do
    step "key Ctrl+A"
    typed "${entry%%|*}"
    step "key Return" "box \"${entry#*|}\"" 'wait "Tarvic Test Adapter"'
  done
  # A click on another row leaves the refused value's editor without its box again (check_refusals.py
  # counts the boxes).
  step "shot 22-rpi-refused" 'item #13605 "~Output Mode"' "sleep 300" "key Escape" 'gone "Tarvic Test Adapter"'

  step "" "# New in the Configuration Manager."
  step 'ritem * "~EtherNet/IP configuration of the PLC"' 'choose "Configuration Manager..."' \
    'wait "Configuration Manager"' 'click "New..."' 'wait "New Configuration"'
  for entry in "${config_names[@]}"; do
    step "click #2048" "key Ctrl+A" "key Backspace"
    typed "${entry%%|*}"
    step "click OK" "box \"${entry#*|}\"" 'wait "New Configuration"'
  done
  step "shot 23-configuration-name-refused" "click Cancel" 'gone "New Configuration"' "click Close" \
    'gone "Configuration Manager"' ""

  sed -n '/^# tables:/,$p' "$E2E_ROOT/scripts/e2e/phases/refusals/refusals.e2e" | sed 1d
} > "$script"
e2e_play refusals "$script" /STEP_DEV || failed=1
hashes > "$out/hashes-after.txt"
python3 "$E2E_ROOT/scripts/e2e/phases/refusals/check_refusals.py" "$script" "$out" || failed=1
exit "$failed"
