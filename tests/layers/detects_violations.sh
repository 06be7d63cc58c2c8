#!/usr/bin/env bash
# The layer check on a small tree: it must name each upward include and pass the allowed ones.
set -euo pipefail
check="$(dirname "$0")/check_layers.sh"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT

put() { mkdir -p "$(dirname "$tree/$1")"; printf '%s\n' "${@:2}" >"$tree/$1"; }
put src/core/Low.h '#pragma once' '#include <vector>' '#include "core/Other.h"'
put src/core/Up.cpp '#include "core/Low.h"' '  #  include "ui/Window.h"'
put src/market/Db.cpp '#include "../session/SessionThread.h"' '#include "core/Low.h"'
put src/history/Quiet.cpp '#include <QString>' '#include "market/Db.h"'
put src/inds/Chart.h '#include "alerts/AlertTable.h"' '#include "trading/TradeTable.h"' '#include "drawings/Shape.h"'
put src/drawings/Shape.h '#include "inds/Canvas.h"' '#include "session/SessionThread.h"'
put src/setup/Hooks.cpp '#include "core/Low.h"' '#include <sys/types.h>'
put src/ui/Window.cpp '#include <QWidget>' '#include "session/SessionThread.h"' '#include "app/Main.h"'
put src/ui/widgets/List.cpp '#include "ui/base/Text.h"' '#include "ui/frame/Main.h"' '#include "ui/widgets/Grid.h"'
put src/ui/base/Text.h '#include "ui/base/Fonts.h"' '#include "ui/widgets/Grid.h"'
put src/app/Main.cpp '#include "ui/frame/Main.h"'
put server/Db.cpp '#include "link/Requests.h"' '#include "market/Db.h"' '#include "Local.h"'
put tools/Tool.cpp '#include "inds/Chart.h"' '#include "session/LinkThreads.h"'

expected=$(cat <<'LIST'
server/Db.cpp:2: includes "market/Db.h": server may not reach market
src/core/Up.cpp:2: includes "ui/Window.h": src/core may not reach ui
src/drawings/Shape.h:2: includes "session/SessionThread.h": src/drawings may not reach session
src/history/Quiet.cpp:1: includes <QString>: Qt belongs to src/ui and src/app
src/inds/Chart.h:1: includes "alerts/AlertTable.h": src/inds may not reach alerts
src/inds/Chart.h:3: includes "drawings/Shape.h": src/inds may not reach drawings
src/market/Db.cpp:1: includes "session/SessionThread.h": src/market may not reach session
src/setup/Hooks.cpp:1: includes "core/Low.h": src/setup may not reach core
src/ui/Window.cpp:3: includes "app/Main.h": src/ui may not reach app
src/ui/base/Text.h:2: includes "ui/widgets/Grid.h": src/ui/base may not reach ui/widgets
src/ui/widgets/List.cpp:2: includes "ui/frame/Main.h": src/ui/widgets may not reach ui/frame
tools/Tool.cpp:2: includes "session/LinkThreads.h": tools may not reach session
LIST
)

status=0
actual=$("$check" "$tree" | sort) || status=$?
if [[ $status -ne 1 ]]; then echo "the check exited $status on a tree with upward includes"; exit 1; fi
if [[ $actual != "$expected" ]]; then
  diff <(echo "$expected") <(echo "$actual") || true
  exit 1
fi

# With the offending lines gone the same tree passes.
sed -i '/ui\/Window.h/d' "$tree/src/core/Up.cpp"
sed -i '/ui\/frame/d' "$tree/src/ui/widgets/List.cpp"
sed -i '/ui\/widgets/d' "$tree/src/ui/base/Text.h"
sed -i '/session/d' "$tree/src/drawings/Shape.h"
rm "$tree/src/market/Db.cpp" "$tree/src/history/Quiet.cpp" "$tree/src/inds/Chart.h" "$tree/src/setup/Hooks.cpp" \
   "$tree/src/ui/Window.cpp" "$tree/server/Db.cpp" "$tree/tools/Tool.cpp"
"$check" "$tree"
