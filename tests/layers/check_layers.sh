#!/usr/bin/env bash
# Lists every project include that reaches up the layer order (or Qt outside the windows) and
# fails when there is one. Usage: check_layers.sh [ROOT]; ROOT defaults to the source tree.
set -euo pipefail
root=${1:-"$(cd "$(dirname "$0")/../.." && pwd)"}

# What each folder may include besides itself; mirrors the links in src/*/CMakeLists.txt.
declare -A allowed=(
  [src/core]=""
  [src/link]="core"
  [src/market]="core"
  [src/history]="market core"
  [src/trading]="market core"
  [src/alerts]="link core"  # the mail file keeps the pushed mail block
  [src/session]="link market history trading alerts core"
  [src/inds]="core market history trading"
  [src/report]="core"
  [src/ui]="core link market history trading alerts session inds report"
  [src/app]="core link market history trading alerts session inds report ui"
  [src/setup]=""
  [server]="core link"
  [tools]="core link market history trading alerts inds report"
)
layers=" core link market history trading alerts session inds report ui app setup "
qt_folders=" src/ui src/app "

bad=0
for folder in $(printf "%s\n" "${!allowed[@]}" | sort); do
  [ -d "$root/$folder" ] || continue
  self=${folder#src/}
  while IFS= read -r -d '' file; do
    n=0
    while IFS= read -r line; do
      n=$((n + 1))
      [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*([\"\<])([^\"\>]+) ]] || continue
      target=${BASH_REMATCH[2]}
      if [[ ${BASH_REMATCH[1]} == "<" ]]; then
        # Qt's own headers all start with Q; the standard and system ones never do.
        if [[ $target =~ ^Q && $qt_folders != *" $folder "* ]]; then
          echo "${file#"$root"/}:$n: includes <$target>: Qt belongs to src/ui and src/app"
          bad=1
        fi
        continue
      fi
      target=${target#./}
      while [[ $target == ../* ]]; do target=${target#../}; done
      [[ $target == */* ]] || continue
      layer=${target%%/*}
      [[ $layers == *" $layer "* ]] || continue
      [[ $layer == "$self" || " ${allowed[$folder]} " == *" $layer "* ]] && continue
      echo "${file#"$root"/}:$n: includes \"$target\": $folder may not reach $layer"
      bad=1
    done <"$file"
  done < <(find "$root/$folder" -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z)
done
exit $bad
