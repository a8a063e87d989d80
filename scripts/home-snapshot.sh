#!/usr/bin/env bash
# What a home holds, to see whether anything touched it:
#   home-snapshot.sh DIR             a line per entry under DIR: name, type, mode, and for a file its size and
#                                    the hash of its content (for a link its target), sorted by name
#   home-snapshot.sh --compare A B   from two snapshots, a line per entry "created NAME", "changed NAME" or
#                                    "deleted NAME"; nothing when they are the same
# A missing DIR gives an empty snapshot. A folder's own size is left out: it grows with the names it held.
# An installation's programs and libraries (install/bin, install/lib) are left out: large, and no user's
# state; its data (install/share) is in.
set -euo pipefail
if [ "${1:-}" = --compare ]; then
  awk -F '\t' 'NR == FNR {old[$1] = $0; next}
               {new[$1] = $0}
               END {
                 for (n in new) if (!(n in old)) print "created " n; else if (old[n] != new[n]) print "changed " n
                 for (n in old) if (!(n in new)) print "deleted " n
               }' "$2" "$3" | LC_ALL=C sort -k2
  exit 0
fi
dir=$1
[ -d "$dir" ] || exit 0
cd "$dir"
skip=(\( -path ./install/bin -o -path ./install/lib \) -prune -o)
{
  find . -mindepth 1 "${skip[@]}" \( -type d -printf '%P\td\t%m\n' \) -o \( -type l -printf '%P\tl\t%m\t%l\n' \) \
    -o \( -type f -printf '%P\tf\t%m\t%s\n' \) -o -printf '%P\t%y\t%m\n'
  # "HASH  ./NAME": the name first, after a tab, as the entries above.
  find . "${skip[@]}" -type f -print0 | xargs -0 -r sha256sum | sed -E 's#^([0-9a-f]+)  \./(.*)$#\2\thash\t\1#'
} | LC_ALL=C sort -t "$(printf '\t')" -k1,1 -k2,2 | awk -F '\t' '
  # One line per name: its hash joins the line of its entry.
  $2 == "hash" {line[$1] = line[$1] "\t" $3; next}
  {if (!($1 in line)) order[++n] = $1; line[$1] = $0 line[$1]}
  END {for (i = 1; i <= n; i++) print line[order[i]]}'
