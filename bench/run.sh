#!/usr/bin/env bash
# Measures each program against the plain copy it has to come close to, on generated
# inputs, and prints one table. Run by `make bench`, which builds what it needs first.
#
# Usage: bench/run.sh PROGRAM_DIR TOOLS_DIR
#   PROGRAM_DIR  the Release build's bin/ (veldran, morbit, taskorn, provisk)
#   TOOLS_DIR    the built bench/ project (the input generators and vterm_play)
# Environment:
#   BENCH_DIR     scratch folder for inputs and outputs (default: one per source tree
#                 under ${TMPDIR:-/tmp}); inputs are kept there and made again only when
#                 their generator is newer
#   BENCH_QUICK=1 inputs ten times smaller, fewer runs
#   BENCH_ROWS    only the rows whose name matches this extended regex
#                 (morbit morbit-mbox morbit-together provisk taskorn-few taskorn-every taskorn-shapes
#                 taskorn-switching veldran-screens
#                 veldran-space-runs veldran-ansi veldran-ansi-corpus veldran-pages-corpus
#                 veldran-pages-corpus-files veldran-png-corpus veldran-pages-tall)
#   BENCH_RUNS, BENCH_WARMUP  timed runs and warm-up runs per command
#   BENCH_AGAINST another build's bin/: each row times that build's program as its
#                 baseline, in place of the plain copy (what a change gains, paired)
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: bench/run.sh PROGRAM_DIR TOOLS_DIR" >&2
  exit 2
fi
bin=$(cd "$1" && pwd)
tools=$(cd "$2" && pwd)
source_tree=$(cd "$(dirname "$0")/.." && pwd)
corpus=$(cd "$source_tree/.." && pwd)/shared/corpus

for tool in hyperfine jq; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is missing (apt-get install $tool)" >&2; exit 1; }
done
[ -d "$corpus" ] || { echo "bench: the corpus folder $corpus is missing" >&2; exit 1; }

quick=${BENCH_QUICK:-0}
[ "$quick" = 1 ] && scale=10 || scale=1
runs=${BENCH_RUNS:-$([ "$quick" = 1 ] && echo 5 || echo 10)}
warmup=${BENCH_WARMUP:-$([ "$quick" = 1 ] && echo 1 || echo 2)}
rows=${BENCH_ROWS:-.}
against=${BENCH_AGAINST:+$(cd "$BENCH_AGAINST" && pwd)}

tree_key=$(printf '%s' "$source_tree" | cksum | cut -d' ' -f1)
scratch=${BENCH_DIR:-${TMPDIR:-/tmp}/bench-$(id -u)-$tree_key}
inputs=$scratch/inputs-$([ "$quick" = 1 ] && echo quick || echo full)
mkdir -p "$inputs" "$scratch/results"
exec 9>"$scratch/.lock"
flock -n 9 || { echo "bench: another run is using $scratch (set BENCH_DIR)" >&2; exit 1; }

# The input named $1 is made by generator $2 with the arguments after it, unless it is
# already there and newer than its generator.
make_input() {
  local name=$1 generator=$2
  shift 2
  local file=$inputs/$name
  if [ ! -s "$file" ] || [ "$tools/$generator" -nt "$file" ]; then
    # Called in a command substitution, where set -e does not hold: fail by hand.
    "$tools/$generator" "$@" >"$file.part" || { rm -f "$file.part"; return 1; }
    mv "$file.part" "$file" || return 1
  fi
  printf '%s' "$file"
}

mb=1000000
echo "Inputs in $inputs$([ "$quick" = 1 ] && echo ' (BENCH_QUICK: ten times smaller)')"
packet=$(make_input packet.dat make_packet $((100 * mb / scale)) "$corpus"/qwk/*/*.MESSAGES.DAT)
dumps=$(make_input dumps.txt make_dumps $((100 * mb / scale)))
captures_few=$(make_input few-changes.cap make_captures $((100 * mb / scale)) few)
captures_every=$(make_input every-message.cap make_captures $((100 * mb / scale)) every)
captures_shapes=$(make_input dense-shapes.cap make_captures $((100 * mb / scale)) shapes)
captures_switching=$(make_input switching.cap make_captures $((100 * mb / scale)) switching)
screens=$(make_input screens.bin make_screens $((10000 / scale)) "$corpus"/bin/80x25/*)
space_runs=$(make_input space-runs.bin make_space_runs $((2500 / scale)))
mapfile -t art < <(find "$corpus/ans" -type f -iname '*.ans' | LC_ALL=C sort)
ansi=$(make_input art.ans make_ansi $((47 * mb / scale)) "${art[@]}")
# Every file of the ANSI corpus, whatever its name, each cut at its first Ctrl-Z, the
# lot twenty times (twice with BENCH_QUICK); none when the folder holds no file.
mapfile -t ans_corpus < <(find "$corpus/ans" -type f 2>/dev/null | LC_ALL=C sort)
ansi_corpus=
if [ ${#ans_corpus[@]} -gt 0 ]; then
  ansi_corpus=$(make_input ans-corpus.ans make_ansi_corpus $((20 / scale)) "${ans_corpus[@]}")
fi

# Art that changes colour at nearly every cell or two, as the colours of block art
# drawn cell by cell do: with the DOS console's colour changes, and with 24-bit ones
# after each of them as PabloDraw writes them.
colour_dense=$(make_input colour-dense.ans make_colour_dense $((30 * mb / scale)) dos)
colour_dense_24=$(make_input colour-dense-24.ans make_colour_dense $((30 * mb / scale)) pablodraw)

# A picture of 10,000 rows (1,000 with BENCH_QUICK), each ended by CR LF, in colours.
tall_rows=$((10000 / scale))
tall_picture=$inputs/tall-$tall_rows.ans
if [ ! -s "$tall_picture" ]; then
  awk -v rows="$tall_rows" 'BEGIN { for (i = 1; i <= rows; i++)
    printf "\033[1;%dm%05d \033[0;%d;%dm%s\r\n", 31 + i % 7, i, 30 + i % 8, 40 + (i * 3) % 8,
      "\333\333\262\261\260 row of a tall picture, drawn in colours \260\261\262\333" }' >"$tall_picture.part"
  mv "$tall_picture.part" "$tall_picture"
fi

out=$scratch/out
q() { printf '%q' "$1"; }
size_of() { stat -c %s "$1" | awk '{ printf "%.1f MB", $1 / 1e6 }'; }

peak_rss() {  # STDIN COMMAND...: the command's peak resident set in kB, "-" without GNU time
  if [ -x /usr/bin/time ]; then
    local report=$scratch/results/rss input=$1
    shift
    /usr/bin/time -f %M -o "$report" "$@" <"$input" >/dev/null 2>&1 || true
    tail -n 1 "$report"
  else
    echo -
  fi
}

table=$scratch/results/table.md
{
  echo "| what | input | program, median (p25-p75) | baseline, median (p25-p75) | ratio (p25-p75) | goal | met | peak RSS (goal: under 4 MB) |"
  echo "|---|---|---|---|---|---|---|---|"
} >"$table"

# bench_row NAME WHAT GOAL_KIND GOAL INPUT PREPARE SHELL PROGRAM BASELINE -- RSS_STDIN RSS_COMMAND...
#   GOAL_KIND "slower": the ratio is program time / baseline time and must be at most GOAL;
#   "faster": the ratio is baseline time / program time and must be at least GOAL.
#   SHELL "none" runs the commands without a shell (hyperfine -N).
#   RSS_COMMAND, with RSS_STDIN as its standard input, is the program's run again, for its
#   peak memory.
# The runs are paired: each round times the program and the baseline once, back to back
# (the first round after the warm-up runs), taking turns at going first, so that both
# meet the same load on a shared machine.
bench_row() {
  local name=$1 what=$2 kind=$3 goal=$4 input=$5 prepare=$6 shell=$7 program=$8 baseline=$9
  local base_name=${baseline%% *}
  base_name=${base_name##*/}
  shift 10
  [[ $name =~ $rows ]] || return 0
  if [ -n "$against" ]; then
    # The same command with the other build's program: the ratio is this build's time
    # over that one's, and the goal is not to be slower.
    baseline=${program//"$(q "$bin")"/"$(q "$against")"}
    base_name="the other build:"
    kind=slower
    goal=1
  fi
  echo
  echo "== $name: $what"
  echo "   program:  $program"
  echo "   baseline: $baseline"
  local shell_option=()
  [ "$shell" = none ] && shell_option=(-N)
  local round order rounds=()
  for ((round = 1; round <= runs; round++)); do
    local round_json=$scratch/results/$name.round$round.json
    if ((round % 2)); then
      order=(-n program "$program" -n baseline "$baseline")
    else
      order=(-n baseline "$baseline" -n program "$program")
    fi
    # One run per call draws hyperfine's warnings about too few runs: shown only on failure.
    if ! hyperfine "${shell_option[@]}" --style none --runs 1 --warmup "$((round == 1 ? warmup : 0))" \
        --prepare "$prepare" --export-json "$round_json" "${order[@]}" 2>"$scratch/results/hyperfine.err"; then
      cat "$scratch/results/hyperfine.err" >&2
      return 1
    fi
    rounds+=("$round_json")
    jq -r --arg round "$round/$runs" \
      '"   round \($round): " + ([.results[] | "\(.command) \(.times[0] * 1000 | round) ms"] | join(", "))' "$round_json"
  done
  local json=$scratch/results/$name.json
  jq -s '{results: [("program", "baseline") as $command
          | {command: $command, times: [.[].results[] | select(.command == $command) | .times[]]}]}' \
    "${rounds[@]}" >"$json"
  rm -f "${rounds[@]}"
  eval "$prepare"
  local rss
  rss=$(peak_rss "$@")
  eval "$prepare"
  jq -r --arg kind "$kind" --argjson goal "$goal" --arg what "$what" --arg input "$(size_of "$input")" \
        --arg rss "$rss" --arg base_name "$base_name" -f "$source_tree/bench/table_row.jq" "$json" >>"$table"
}

# The prepare step empties the output folder before every run; a script of its own, as
# hyperfine -N runs the prepare step without a shell too.
printf 'rm -rf %q && mkdir %q\n' "$out" "$out" >"$scratch/clean-out.sh"
clean_out="sh $(q "$scratch/clean-out.sh")"
mkdir -p "$out"

bench_row morbit "morbit, a real packet (its messages repeated)" slower 2.5 "$packet" "$clean_out" sh \
  "$(q "$bin/morbit") $(q "$out/R") < $(q "$packet")" "cat $(q "$packet") > $(q "$out/copy")" \
  -- "$packet" "$bin/morbit" "$out/R"
bench_row morbit-mbox "morbit --mbox, the same packet as mail" slower 3 "$packet" "$clean_out" sh \
  "$(q "$bin/morbit") --mbox $(q "$out/R") < $(q "$packet")" "cat $(q "$packet") > $(q "$out/copy")" \
  -- "$packet" "$bin/morbit" --mbox "$out/R"

# Four runs at the same time into one prefix: they share every log, and each piece of
# a log is written under its exclusive lock, so this row tells what runs beside one
# another pay for the lock (against four copies appended at once to one file).
together_program=$(q "$bin/morbit")
bench_row morbit-together "four morbit runs at once into one prefix, the real packet each" slower 2.5 "$packet" "$clean_out" sh \
  "for i in 1 2 3 4; do $together_program $(q "$out/R") < $(q "$packet") & done; wait" \
  "for i in 1 2 3 4; do cat $(q "$packet") >> $(q "$out/copy") & done; wait" \
  -- "$packet" "$bin/morbit" "$out/R"

bench_row provisk "provisk, message dumps" slower 2.5 "$dumps" "$clean_out" sh \
  "$(q "$bin/provisk") $(q "$out/R.LOG") < $(q "$dumps")" "cat $(q "$dumps") > $(q "$out/copy")" \
  -- "$dumps" "$bin/provisk" "$out/R.LOG"

bench_row taskorn-few "taskorn, captures, few conference changes" slower 3 "$captures_few" "$clean_out" sh \
  "$(q "$bin/taskorn") $(q "$out/R") < $(q "$captures_few")" "cat $(q "$captures_few") > $(q "$out/copy")" \
  -- "$captures_few" "$bin/taskorn" "$out/R"

bench_row taskorn-every "taskorn, captures, a new conference at nearly every message" slower 4 "$captures_every" "$clean_out" sh \
  "$(q "$bin/taskorn") $(q "$out/R") < $(q "$captures_every")" "cat $(q "$captures_every") > $(q "$out/copy")" \
  -- "$captures_every" "$bin/taskorn" "$out/R"

bench_row taskorn-shapes "taskorn, a capture dense in line shapes (one conference)" slower 3 "$captures_shapes" "$clean_out" sh \
  "$(q "$bin/taskorn") $(q "$out/R") < $(q "$captures_shapes")" "cat $(q "$captures_shapes") > $(q "$out/copy")" \
  -- "$captures_shapes" "$bin/taskorn" "$out/R"

bench_row taskorn-switching "taskorn, short lines, the conference changing at every message among four" slower 3 "$captures_switching" "$clean_out" sh \
  "$(q "$bin/taskorn") $(q "$out/R") < $(q "$captures_switching")" "cat $(q "$captures_switching") > $(q "$out/copy")" \
  -- "$captures_switching" "$bin/taskorn" "$out/R"

bench_row veldran-screens "veldran -B, $((10000 / scale)) screens (real images and random bytes)" slower 1 "$screens" "$clean_out" none \
  "$(q "$bin/veldran") -B $(q "$screens") $(q "$out/S")" "split -b 4000 -a 5 $(q "$screens") $(q "$out/x")" \
  -- /dev/null "$bin/veldran" -B "$screens" "$out/S"

bench_row veldran-space-runs "veldran -B, a bright cell and a screen-long run of spaces on a colour, $((2500 / scale)) screens" slower 1 "$space_runs" "$clean_out" none \
  "$(q "$bin/veldran") -B $(q "$space_runs") $(q "$out/S")" "split -b 4000 -a 5 $(q "$space_runs") $(q "$out/x")" \
  -- /dev/null "$bin/veldran" -B "$space_runs" "$out/S"

bench_row veldran-ansi "veldran -T, real ANSI art played (speed against libvterm fed 4 KB at a time)" faster 12 "$ansi" "$clean_out" none \
  "$(q "$bin/veldran") -T $(q "$ansi") $(q "$out/A")" "$(q "$tools/vterm_play") $(q "$ansi")" \
  -- /dev/null "$bin/veldran" -T "$ansi" "$out/A"

bench_row veldran-colour-dense "veldran -T, $(size_of "$colour_dense") of art that changes colour every cell or two (against libvterm fed the same)" faster 12 "$colour_dense" "$clean_out" none \
  "$(q "$bin/veldran") -T $(q "$colour_dense") $(q "$out/A")" "$(q "$tools/vterm_play") $(q "$colour_dense")" \
  -- /dev/null "$bin/veldran" -T "$colour_dense" "$out/A"

# --art reads the same text by other rules; it is to cost no more than -T.
bench_row veldran-art-colour-dense "veldran -T --art, the same with a 24-bit colour after each change (against veldran -T on it)" slower 1 "$colour_dense_24" "$clean_out" none \
  "$(q "$bin/veldran") -T --art $(q "$colour_dense_24") $(q "$out/A")" "$(q "$bin/veldran") -T $(q "$colour_dense_24") $(q "$out/B")" \
  -- /dev/null "$bin/veldran" -T --art "$colour_dense_24" "$out/A"

if [ -n "$ansi_corpus" ]; then
  bench_row veldran-ansi-corpus "veldran -T, every file of the ANSI corpus cut at its Ctrl-Z, the lot $((20 / scale)) times, as one input (against libvterm fed the same)" faster 12 "$ansi_corpus" "$clean_out" none \
    "$(q "$bin/veldran") -T $(q "$ansi_corpus") $(q "$out/A")" "$(q "$tools/vterm_play") $(q "$ansi_corpus")" \
    -- /dev/null "$bin/veldran" -T "$ansi_corpus" "$out/A"

  bench_row veldran-art-corpus "veldran -T --art, the corpus played as one input (against veldran -T on it)" slower 1 "$ansi_corpus" "$clean_out" none \
    "$(q "$bin/veldran") -T --art $(q "$ansi_corpus") $(q "$out/A")" "$(q "$bin/veldran") -T $(q "$ansi_corpus") $(q "$out/B")" \
    -- /dev/null "$bin/veldran" -T --art "$ansi_corpus" "$out/A"

  # -P does what -T does and then encodes and writes a page for each 23 rows that scroll
  # off: about 10,000 pages (30 MB) here, where -T writes one screen. So its two rows
  # judge those two costs apart: the pages on standard output against libvterm's playing
  # alone, and the pages as files against split writing as many files of the same input.
  bench_row veldran-pages-corpus "veldran -T -P, the corpus played as one input, its pages on standard output (against libvterm fed the same)" faster 10 "$ansi_corpus" "$clean_out" none \
    "$(q "$bin/veldran") -T -P $(q "$ansi_corpus") -" "$(q "$tools/vterm_play") $(q "$ansi_corpus")" \
    -- /dev/null "$bin/veldran" -T -P "$ansi_corpus" -
  if [[ veldran-pages-corpus-files =~ $rows ]]; then
    eval "$clean_out"
    "$bin/veldran" -T -P "$ansi_corpus" "$out/P" >/dev/null 2>&1
    corpus_pages=$(find "$out" -type f | wc -l)
    page_bytes=$(( ($(stat -c %s "$ansi_corpus") + corpus_pages - 1) / corpus_pages ))
    bench_row veldran-pages-corpus-files "veldran -T -P, the corpus played as one input, its $corpus_pages pages as files (against split into as many files)" slower 1 "$ansi_corpus" "$clean_out" none \
      "$(q "$bin/veldran") -T -P $(q "$ansi_corpus") $(q "$out/P")" "split -a 6 -b $page_bytes $(q "$ansi_corpus") $(q "$out/x")" \
      -- /dev/null "$bin/veldran" -T -P "$ansi_corpus" "$out/P"
  fi

  # --png on standard output: every page's rows drawn 8x16 pixels a cell into one
  # picture, its rows held in a temporary file until the height is known; the goal is
  # its memory (under 4 MB however tall), its time judged against the same pages
  # encoded as ANSI.
  bench_row veldran-png-corpus "veldran -T -P --png, the corpus played as one input, one picture of all its pages on standard output (against its pages as ANSI on standard output)" slower 80 "$ansi_corpus" "$clean_out" none \
    "$(q "$bin/veldran") -T -P --png $(q "$ansi_corpus") -" "$(q "$bin/veldran") -T -P $(q "$ansi_corpus") -" \
    -- /dev/null "$bin/veldran" -T -P --png "$ansi_corpus" -

elif [[ veldran-ansi-corpus =~ $rows ]]; then
  echo
  echo "== veldran-ansi-corpus: skipped, no file in $corpus/ans"
fi

bench_row veldran-pages-tall "veldran -T -P, a picture of $tall_rows rows as pages (against split into files of 23 lines)" slower 1.5 "$tall_picture" "$clean_out" none \
  "$(q "$bin/veldran") -T -P $(q "$tall_picture") $(q "$out/P")" "split -l 23 $(q "$tall_picture") $(q "$out/x")" \
  -- /dev/null "$bin/veldran" -T -P "$tall_picture" "$out/P"

rm -rf "$out"
echo
measured=$(git -C "$source_tree" describe --always --dirty 2>/dev/null || echo "not a git tree")
echo "$(date -u '+%Y-%m-%d %H:%M UTC'), $measured, $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)," \
  "$runs runs after $warmup warm-up$([ "$quick" = 1 ] && echo ', BENCH_QUICK')"
echo
cat "$table"
echo
echo "(this table, and each row's hyperfine JSON: $scratch/results/)"
