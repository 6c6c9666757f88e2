#!/bin/sh
# One scripted visit of the living room through the game binary:
#   check_playthrough.sh BINARY SEED SCRIPT DOCS ENDING...
# The run (as long as the script's first line says) must end every named
# mini-game ("Ending <id>" of the room base), come back
# to the town and raise no runtime error.
bin=$1 seed=$2 script=$3 docs=$4
shift 4
run_for=$(sed -n 's/.*--run-for \([0-9]*\).*/\1/p' "$script" | head -n 1)
rm -rf "$docs" && mkdir -p "$docs" || exit 1
out=$("$bin" --headless --run-for "$run_for" --seed "$seed" --documents "$docs" --script "$script" --debug 2>&1) || {
  echo "$out" | tail -n 40; exit 1; }
for id in "$@"; do
  echo "$out" | grep -q "GAME ROOM.*Ending $id\$" || { echo "mini-game $id did not end"; exit 1; }
done
echo "$out" | grep -q "Runtime error" && { echo "$out" | grep -A5 "Runtime error"; exit 1; }
towns=$(echo "$out" | grep -c "new_game_town()")
[ "$towns" -ge 2 ] || { echo "back in the town: $towns arrivals"; exit 1; }
echo "played: mini-games $*, back in the town"
