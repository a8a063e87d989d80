#!/usr/bin/env bash
# The end-to-end network: a private namespace holds a bridge, and tarvic and each responder role get a
# namespace of their own joined to it by a veth pair (one bridge, so the detection broadcast reaches every
# role). Nothing is routed outside: the private namespace has no other interface and no route anywhere.
# Needs root (CI runs as root), iproute2, util-linux and the system python3 (/usr/bin/python3) with pyftpdlib (scripts/packages.txt).
#
#   e2e-netns.sh [--check] [--module-info FILE] [--ftp-root DIR] [--diag-dir DIR] [--record DIR]
#                [--role-option ROLE OPTION]... [--sized] [--] COMMAND [ARG...]
#
# Starts the roles, runs COMMAND in tarvic's namespace and ends everything when COMMAND ends, with its exit
# code. Roles and addresses (exported to COMMAND as E2E_SCANNER, E2E_MODULAR, E2E_PLAIN, E2E_GENERIC):
#   scanner 10.78.0.10  the scanner module: responder.py --module-info FILE (its module information and
#                       running bits, re-read at each request) and pyftpdlib on port 21 with the account of
#                       data/ftp-account.ini (the registry store's default), writing into DIR; with
#                       --diag-dir, the connections' diagnostic records of that folder (responder.py)
#   modular 10.78.0.11  the modular adapter: a 4-slot rack (responder.py --slots 4, product code 2001); its
#                       EDS parameter "Station Label" (class 0x0F, instance 3, attribute 1) reads "rack9"
#                       until written
#   plain   10.78.0.12  the plain adapter (responder.py defaults: vendor 47, type 12, code 1001); its EDS
#                       parameter "Input Filter" (class 0x0F, instance 2, attribute 1) reads 10 until written
#   generic 10.78.0.13  an adapter no library file describes (code 3001, "E2E Unknown Adapter"): it
#                       goes into a configuration as a generic device; it refuses every port setting
#                       written (Set_Attribute_Single of TCP/IP attributes 3, 5, 6 and Ethernet Link 6)
#   sized   10.78.0.15  only with --sized: "E2E Size Adapter" (vendor 1, type 12, code 108), an adapter
#                       that keeps its chassis size (class 0x300, instance 1, attribute 1); it reads 42
#                       ("2A 00") until written (responder.py --chassis-size). It also answers at 10.78.0.16, as an adapter that reports its
#                       module in slot 1 with status 1 (class 0x7D, responder.py --flex). Without the
#                       option nothing answers at either address (no detection finds it)
#   tarvic  10.78.0.1   where COMMAND runs
# --record DIR: each role writes every explicit request it receives into DIR/<role>.txt (responder.py
# --received), for the checks of what reached the device.
# --role-option ROLE OPTION: one more option of that role's responder.py (--no-gaa=tcpip: a device whose
# TCP/IP object answers single attributes only).
# --check builds the network, checks that tarvic's namespace reaches every role (ping, and the FTP and
# EtherNet/IP ports) and that it has no route but the bridge's, then ends.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

if [ "${TARVIC_E2E_NETNS_INSIDE:-}" != 1 ]; then
  # Everything below lives in a namespace made for this run; leaving it removes bridge and links.
  exec env TARVIC_E2E_NETNS_INSIDE=1 unshare --net --fork --kill-child -- bash "$0" "$@"
fi

check=0
module_info=""
ftp_root=""
diag_dir=""
record_dir=""
sized=0
declare -A role_options=([scanner]="" [modular]="" [plain]="" [generic]="" [sized]="")
while [ $# -gt 0 ]; do
  case "$1" in
    --check) check=1; shift ;;
    --module-info) module_info=$2; shift 2 ;;
    --ftp-root) ftp_root=$2; shift 2 ;;
    --diag-dir) diag_dir=$2; shift 2 ;;
    --record) record_dir=$2; shift 2 ;;
    --sized) sized=1; shift ;;
    --role-option)
      [ -n "${role_options[$2]+set}" ] || { echo "e2e-netns: no role $2" >&2; exit 2; }
      role_options[$2]+="$3"$'\n'; shift 3 ;;
    --) shift; break ;;
    *) break ;;
  esac
done
if [ "$check" -eq 0 ] && [ $# -eq 0 ]; then
  echo "usage: e2e-netns.sh [--check] [--module-info FILE] [--ftp-root DIR] [--diag-dir DIR] [--record DIR] [--role-option ROLE OPTION]... [--sized] [--] COMMAND [ARG...]" >&2
  exit 2
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/tarvic-netns.XXXXXX")
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

declare -A address=([tarvic]=10.78.0.1 [scanner]=10.78.0.10 [modular]=10.78.0.11 [plain]=10.78.0.12 [generic]=10.78.0.13 [sized]=10.78.0.15)
declare -A holder
ip link set lo up
ip link add e2ebr type bridge
ip link set e2ebr up
for role in tarvic scanner modular plain generic sized; do
  unshare --net sleep infinity &
  pid=$!
  pids+=("$pid")
  for _ in $(seq 250); do
    [ "$(readlink "/proc/$pid/ns/net" 2>/dev/null)" != "$(readlink /proc/self/ns/net)" ] && break
    sleep 0.02
  done
  ip link add "e2e-$role" type veth peer name eth0 netns "$pid"
  ip link set "e2e-$role" master e2ebr up
  nsenter -t "$pid" -n ip link set lo up
  nsenter -t "$pid" -n ip addr add "${address[$role]}/24" dev eth0
  nsenter -t "$pid" -n ip link set eth0 up
  holder[$role]=$pid
done

in_ns() { local role=$1; shift; nsenter -t "${holder[$role]}" -n "$@"; }
start() { # role log command...
  local role=$1 log=$2; shift 2
  # nsenter runs the command in its own process: $! is what is stopped at the end.
  nsenter -t "${holder[$role]}" -n "$@" > "$work/$log" 2>&1 &
  pids+=("$!")
}

responder="$root/network/driver/tests/responder.py"
account="$root/data/ftp-account.ini"
ftp_user=$(sed -n 's/^FtpUser=//p' "$account" | tr -d '\r')
ftp_password=$(sed -n 's/^FtpPassword=//p' "$account" | tr -d '\r')
[ -n "$ftp_root" ] || ftp_root="$work/ftp"
mkdir -p "$ftp_root/conf"
[ -n "$module_info" ] || { module_info="$work/module-info"; : > "$module_info"; }
printf 'product=2001\n' > "$work/modular-info"

received() { # role: the responder's option that records what the role receives, when asked, and its own options
  [ -z "$record_dir" ] || printf '%s\n' --received "$record_dir/$1.txt"
  printf '%s' "${role_options[$1]}"
}
scanner_options=(--module-info "$module_info")
[ -n "$diag_dir" ] && scanner_options+=(--diag-dir "$diag_dir")
mapfile -t scanner_received < <(received scanner)
mapfile -t modular_received < <(received modular)
mapfile -t plain_received < <(received plain)
mapfile -t generic_received < <(received generic)
mapfile -t sized_received < <(received sized)
start scanner scanner.log /usr/bin/python3 "$responder" --address "${address[scanner]}" "${scanner_options[@]}" \
  "${scanner_received[@]}"
start scanner ftp.log /usr/bin/python3 -m pyftpdlib -i "${address[scanner]}" -p 21 -w -d "$ftp_root" \
  -u "$ftp_user" -P "$ftp_password"
start modular modular.log /usr/bin/python3 "$responder" --address "${address[modular]}" --slots 4 \
  --module-info "$work/modular-info" --host-name modular --param "20 0F 24 03 30 01=05 00 72 61 63 6B 39" \
  "${modular_received[@]}"
start plain plain.log /usr/bin/python3 "$responder" --address "${address[plain]}" --host-name plain \
  --param "20 0F 24 02 30 01=0A 00" "${plain_received[@]}"
start generic generic.log /usr/bin/python3 "$responder" --address "${address[generic]}" --host-name generic \
  --product-code 3001 --product-name "E2E Unknown Adapter" \
  --refuse-set "tcpip.3=0x0F,tcpip.5=0x0F,tcpip.6=0x0F,ethernet.6=0x0F" "${generic_received[@]}"
printf '2A 00' > "$work/sized-chassis"
if [ "$sized" = 1 ]; then
  in_ns sized ip addr add 10.78.0.16/24 dev eth0
  start sized sized.log /usr/bin/python3 "$responder" --address "${address[sized]}" --host-name sized \
    --vendor 1 --product-code 108 --product-name "E2E Size Adapter" --chassis-size "$work/sized-chassis" --flex "1=1:" "${sized_received[@]}"
fi

# Every role answers before anything runs against it.
reach() { # role port
  for _ in $(seq 250); do
    in_ns tarvic /usr/bin/python3 -c "import socket,sys; socket.create_connection((sys.argv[1], int(sys.argv[2])), 0.2).close()" \
      "${address[$1]}" "$2" 2>/dev/null && return 0
    sleep 0.02
  done
  echo "e2e-netns: the $1 role does not answer on port $2" >&2
  for f in "$work"/*.log; do sed "s|^|  $(basename "$f"): |" "$f" >&2; done
  return 1
}
reach scanner 44818
reach scanner 21
reach modular 44818
reach plain 44818
reach generic 44818
[ "$sized" = 0 ] || reach sized 44818

if [ "$check" -eq 1 ]; then
  for role in scanner modular plain generic; do
    in_ns tarvic ping -c 1 -W 1 "${address[$role]}" > /dev/null
  done
  routes=$(in_ns tarvic ip route show)
  if [ "$routes" != "10.78.0.0/24 dev eth0 proto kernel scope link src 10.78.0.1 " ] &&
     [ "$routes" != "10.78.0.0/24 dev eth0 proto kernel scope link src 10.78.0.1" ]; then
    echo "e2e-netns: unexpected routes in tarvic's namespace: $routes" >&2
    exit 1
  fi
  echo "e2e-netns: tarvic reaches scanner, modular, plain and generic on one bridge; no other route"
  exit 0
fi

export E2E_SCANNER=${address[scanner]} E2E_MODULAR=${address[modular]} E2E_PLAIN=${address[plain]} E2E_GENERIC=${address[generic]}
set +e
in_ns tarvic "$@"
rc=$?
set -e
exit $rc
