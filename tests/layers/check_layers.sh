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
  [src/drawings]="core market history trading inds"
  [src/report]="core"
  [src/ui]="core link market history trading alerts session inds drawings report"
  # The windows' own folders, lowest first; a folder reaches only those before it.
  [src/ui/base]="core link market history trading alerts session inds drawings report"
  [src/ui/widgets]="core link market history trading alerts session inds drawings report ui/base"
  [src/ui/dialogs]="core link market history trading alerts session inds drawings report ui/base ui/widgets"
  [src/ui/indicators]="core link market history trading alerts session inds drawings report ui/base ui/widgets"
  [src/ui/trade]="core link market history trading alerts session inds drawings report ui/base ui/widgets"
  [src/ui/chart]="core link market history trading alerts session inds drawings report ui/base ui/widgets ui/indicators ui/trade"
  [src/ui/terminal]="core link market history trading alerts session inds drawings report ui/base ui/widgets ui/dialogs ui/trade"
  [src/ui/frame]="core link market history trading alerts session inds drawings report ui/base ui/widgets ui/dialogs ui/indicators ui/trade ui/chart ui/terminal"
  [src/app]="core link market history trading alerts session inds drawings report ui"
  [src/setup]=""
  [server]="core link"
  [tools]="core link market history trading alerts inds drawings report"
)
layers=" core link market history trading alerts session inds drawings report ui app setup "
ui_folders=" base widgets dialogs indicators trade chart terminal frame "
qt_folders=" src/ui src/app "

# The folder whose rule a file follows: the deepest one listed.
rule_of() {
  local f=$1 best=""
  for folder in "${!allowed[@]}"; do
    [[ $f == "$folder"/* && ${#folder} -gt ${#best} ]] && best=$folder
  done
  echo "$best"
}

bad=0
for top in $(printf "%s\n" "${!allowed[@]}" | grep -v '^src/ui/' | sort); do
  [ -d "$root/$top" ] || continue
  while IFS= read -r -d '' file; do
    rel=${file#"$root"/}
    folder=$(rule_of "$rel")
    self=${folder#src/}
    n=0
    while IFS= read -r line; do
      n=$((n + 1))
      [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*([\"\<])([^\"\>]+) ]] || continue
      target=${BASH_REMATCH[2]}
      if [[ ${BASH_REMATCH[1]} == "<" ]]; then
        # Qt's own headers all start with Q; the standard and system ones never do.
        if [[ $target =~ ^Q && $qt_folders != *" ${top} "* ]]; then
          echo "$rel:$n: includes <$target>: Qt belongs to src/ui and src/app"
          bad=1
        fi
        continue
      fi
      target=${target#./}
      while [[ $target == ../* ]]; do target=${target#../}; done
      [[ $target == */* ]] || continue
      layer=${target%%/*}
      [[ $layers == *" $layer "* ]] || continue
      # Within the windows the folder under ui/ is the layer; from outside, ui is one layer.
      if [[ $layer == ui && $self == ui/* ]]; then
        rest=${target#ui/}
        sub=${rest%%/*}
        [[ $rest == */* && $ui_folders == *" $sub "* ]] && layer=ui/$sub
      fi
      [[ $layer == "$self" || " ${allowed[$folder]} " == *" $layer "* ]] && continue
      echo "$rel:$n: includes \"$target\": $folder may not reach $layer"
      bad=1
    done <"$file"
  done < <(find "$root/$top" -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z)
done
exit $bad
