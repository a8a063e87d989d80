#!/usr/bin/env bash
# Runs one test program with a home of its own, so that what it reads and writes never depends on the
# user who runs it: HOME, the XDG folders and the registry store all lie in a scratch folder.
#   own-home.sh [--in DIR] COMMAND [ARG...]
# --in DIR makes DIR afresh and keeps it afterwards (for a look at what the program wrote); without it a
# folder under $TMPDIR is made and removed afterwards. Exits with COMMAND's status.
# When TARVIC_STANDIN_HOME names the home the test command runs under (scripts/run-tests.sh), that home
# is compared before and after the program (scripts/home-snapshot.sh); what the program created,
# changed or deleted there is added to $TARVIC_STANDIN_HOME.changes under TARVIC_HOME_LABEL (else the
# command line). Programs run side by side, so the line names those that ran at the same time too.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
keep=0
if [ "${1:-}" = --in ]; then
  scratch=$2
  keep=1
  shift 2
  rm -rf "$scratch"
  mkdir -p "$scratch"
else
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/tarvic-home.XXXXXX") || exit 1
fi
[ $# -gt 0 ] || { echo "own-home.sh: no command" >&2; exit 2; }
# The program and its arguments, paths cut to their last names, when the runner gives no name.
if [ -n "${TARVIC_HOME_LABEL:-}" ]; then
  label=$TARVIC_HOME_LABEL
else
  label=
  for a in "$@"; do label+=" ${a##*/}"; done
  label=${label:1:200}
fi

export HOME="$scratch/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_STATE_HOME="$HOME/.local/state"
export XDG_CACHE_HOME="$HOME/.cache" XDG_RUNTIME_DIR="$scratch/run"
export TARVIC_REGISTRY="$XDG_CONFIG_HOME/tarvic/registry.ini"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

standin=${TARVIC_STANDIN_HOME:-}
if [ -n "$standin" ]; then
  before=$(bash "$here/home-snapshot.sh" "$standin")
  # Who else ran meanwhile: each program notes its start and end in a shared journal.
  me="$$.$(date +%s%N)"
  echo "start $me $label" >> "$standin.journal"
fi
"$@"
rc=$?
if [ -n "$standin" ]; then
  after=$(bash "$here/home-snapshot.sh" "$standin")
  echo "end $me $label" >> "$standin.journal"
  if [ "$before" != "$after" ]; then
    changes=$(bash "$here/home-snapshot.sh" --compare <(printf '%s\n' "$before") <(printf '%s\n' "$after") |
      tr '\n' ' ')
    # Those running when it started, and those that started before it ended.
    beside=$(awk -v me="$me" '{name = substr($0, length($1 $2) + 3)}
                              $1 == "start" && $2 == me {for (p in run) print run[p]; seen = 1; next}
                              $1 == "end" && $2 == me {exit}
                              $1 == "start" {run[$2] = name; if (seen) print name}
                              $1 == "end" {delete run[$2]}' "$standin.journal" | sort -u | tr '\n' ';')
    echo "$label: ${changes}${beside:+(running beside it: ${beside%;})}" >> "$standin.changes"
    echo "own-home.sh: $label changed the home the test command runs under: $changes" >&2
  fi
fi
[ "$keep" = 1 ] || rm -rf "$scratch"
exit $rc
