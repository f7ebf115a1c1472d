# One row of the table from the runs of a program and its baseline (hyperfine's JSON form:
# results[0] the program, results[1] the baseline, each with the times of its runs). Run i
# of the one was timed next to run i of the other, so the ratio is the median of the
# ratios of those pairs, with their 25th and 75th percentiles.
def quantile($q): sort | ((length - 1) * $q) as $at | ($at | floor) as $low
  | .[$low] + (.[[$low + 1, length - 1] | min] - .[$low]) * ($at - $low);
# A number with exactly $places decimals.
def fixed($places): pow(10; $places) as $scale | (. * $scale | round) as $n
  | if $places == 0 then "\($n)"
    else "\($n / $scale | floor).\($n % $scale | tostring | ("0" * ($places - length)) + .)" end;
def seconds: if . < 0.1 then "\(. * 1000 | fixed(1)) ms" elif . < 1 then "\(. * 1000 | fixed(0)) ms"
  else "\(fixed(2)) s" end;
def spread(f): "\(quantile(0.5) | f) (\(quantile(0.25) | f) - \(quantile(0.75) | f))";
def times_x: "\(fixed(2))x";

.results[0].times as $program | .results[1].times as $baseline
| [range(0; [$program, $baseline | length] | min)
   | if $kind == "faster" then $baseline[.] / $program[.] else $program[.] / $baseline[.] end] as $ratios
| ($ratios | quantile(0.5)) as $ratio
| "| \($what) | \($input) | \($program | spread(seconds)) | \($base_name) \($baseline | spread(seconds))"
  + " | \($ratio | times_x) (\($ratios | quantile(0.25) | times_x) - \($ratios | quantile(0.75) | times_x))"
  + " | \(if $kind == "faster" then "at least" else "at most" end) \($goal)x"
  + " | \(if ($kind == "faster" and $ratio >= $goal) or ($kind != "faster" and $ratio <= $goal) then "yes" else "no" end)"
  + " | \(if $rss == "-" then "-" else ($rss | tonumber) as $kb
         | "\($kb / 1024 | fixed(1)) MB, \(if $kb < 4096 then "met" else "not met" end)" end) |"
